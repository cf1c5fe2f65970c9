#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

namespace tarvonix {

// The log of the discovery thread, beside "Tv.log" of the window's thread.
inline constexpr char ThreadLogFileName[] = "Tvt.log";

// The discovery thread: asleep until RequestSearch, then one search pass over the network
// interfaces and the serial ports that opened at start-up.
class TScalesThread : public QThread {
protected:
    void run() override;
};

// The flag pair between the window's thread and the discovery thread. The window's thread sets
// SearchRequested through RequestSearch and reads the lists only after it has seen SearchDone set
// (acquire); the discovery thread sets SearchDone (release) once the lists are complete.
extern std::atomic<bool> SearchRequested;
extern std::atomic<bool> SearchDone;

// The scales of the last pass, index-aligned: a dotted IPv4 address or "COMn", and the mode
// byte of the scale's answer. Written by a pass, or by the window's thread when no pass runs.
extern QStringList ScaleAddresses;
extern QList<quint8> ScaleModes;

// Creates "Tvt.log" afresh in `appDir` (with its trailing separator or without), logs the
// set-up, then "Thread Started", and lets the thread run. `comPortList` holds the decimal
// numbers of the serial ports that opened at start-up, in ascending order. Does not start a
// second thread while one exists.
void StartScalesThread(const QString& appDir, const QStringList& comPortList);
// Sets SearchRequested and wakes the thread for one pass.
void RequestSearch();
// Lets a running pass finish, then ends the thread. Harmless when none runs.
void StopScalesThread();

// One line "hh:mm:ss message" appended to "Tvt.log" in Windows-1251 with CR LF; the file is
// opened and closed on every call.
void WriteThreadLog(const QString& message);

}  // namespace tarvonix
