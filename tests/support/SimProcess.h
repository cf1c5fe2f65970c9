#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

class QTcpSocket;

namespace tarvonix {

// A QCoreApplication for the socket and process classes; made once, on first use.
void EnsureApplication();

// tarvonix-sim run as a child for one test, stopped with SIGTERM (on Windows Ctrl-C in its console).
class SimProcess {
public:
    SimProcess();
    ~SimProcess();

    // Starts the simulator and waits for its "ready" line; retries for a while when its address
    // is in use. On failure the simulator's complaint goes to standard error.
    bool Start(const QStringList& arguments);
    // SIGTERM (Ctrl-C), then the exit code (-1 when it did not end by itself).
    int Stop();
    QByteArray ErrorOutput() { return process_.readAllStandardError(); }
    // What it printed after its "ready" line and has not been read yet.
    QByteArray Output() { return process_.readAllStandardOutput(); }
    // For a SIGKILL from another thread, as a scale that loses its power.
    qint64 ProcessId() const { return process_.processId(); }

private:
    // Empty when it runs, else why not.
    QByteArray TryStart(const QStringList& arguments);

    QProcess process_;
};

// Runs the simulator to its end (for --help and bad options).
struct SimRun {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};
SimRun RunSim(const QStringList& arguments);

// Writes `request` and reads until `replySize` bytes came or `timeoutMs` passed.
QByteArray Exchange(QTcpSocket& socket,
                    const QByteArray& request,
                    qsizetype replySize,
                    int timeoutMs = 3000);

}  // namespace tarvonix
