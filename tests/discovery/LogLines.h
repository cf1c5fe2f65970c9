#pragma once

#include <QString>
#include <QStringList>

namespace tarvonix {

// The start of the line that "Tvt.log" writes for every datagram received, or for none.
inline constexpr char ReceiveLine[] = "*** UDP ReceiveBuffer DataCounter=";

// The messages of a log in the program's format, after checking that every line is
// "hh:mm:ss message" in Windows-1251 with CR LF. `stamps`, if given, gets the "hh:mm:ss" of
// each line.
QStringList ReadLogMessages(const QString& path, QStringList* stamps = nullptr);

// The same for "Tvt.log" in `folder`.
QStringList ReadThreadLog(const QString& folder, QStringList* stamps = nullptr);

// The line "Local IP is ..." that "Tvt.log" holds in this namespace: it names the first address
// of this computer's own (OwnAddresses) that is not loopback's, or none.
QString LocalIPLine();

// Seconds from one "hh:mm:ss" stamp to another, negative when the other is earlier; the two
// are taken to lie within half a day, across midnight too.
int SecondsBetween(const QString& from, const QString& to);

// The lines "Tvt.log" gives the interfaces `ips` of the program's side of the test network
// (BuildProgramSideNetwork): the one-address interface is skipped; the other gets a line for each
// of `answers` ("<bytes> RemoteIP=<address>") and one for the wait that brought nothing.
QStringList ProgramSideSearchLines(const QStringList& ips, const QStringList& answers);

// The scales of one interface answer in no fixed order: sorts the lines of their answers from
// `from` on, up to the line of the wait that brought nothing.
void SortAnswerLines(QStringList& messages, qsizetype from = 0);

}  // namespace tarvonix
