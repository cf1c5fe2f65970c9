/*
 * Turns the search thread's log into message lists that tests can compare with expected ones.
 * Reading checks each line's framing and strips its time stamp. Expected lines are built in the
 * order of the interfaces, and answers, which may arrive in any order, are sorted in both lists
 * before comparing.
 */
#include "LogLines.h"

#include "data/Windows1251.h"
#include "link/NetworkInterfaces.h"

#include "support/NetworkNamespace.h"

#include <QFile>
#include <QRegularExpression>
#include <QTime>

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvonix {

// Entries are appended to `stamps` without clearing it; if it starts empty, stamp i belongs to
// message i. An unreadable file gives a non-fatal failure and an empty list.
QStringList ReadLogMessages(const QString& path, QStringList* stamps) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n")) << path.toStdString();
    QList<QByteArray> lines = bytes.split('\n');
    // The piece after the final line feed is empty, not a message.
    lines.removeLast();
    const QRegularExpression stamp(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d $"));
    QStringList messages;
    for (const QByteArray& line : lines) {
        EXPECT_TRUE(line.endsWith('\r')) << line.constData();
        EXPECT_TRUE(stamp.match(QString::fromLatin1(line.left(9))).hasMatch()) << line.constData();
        // Eight characters of time and a blank go in front, the carriage return behind: "12:00:00
        // abc\r" gives "abc".
        messages.append(FromWindows1251(line.mid(9).chopped(1)));
        if (stamps)
            stamps->append(QString::fromLatin1(line.left(8)));
    }
    return messages;
}

QStringList ReadThreadLog(const QString& folder, QStringList* stamps) {
    return ReadLogMessages(folder + QStringLiteral("/Tvt.log"), stamps);
}

QString LocalIPLine() {
    // Which address that is, InterfaceList.OwnAddressesAreThoseOfTheInterfaces checks against the
    // system's own list; the passes take it as the program sees it.
    return QStringLiteral("Local IP is ") + GetLocalIP();
}

int SecondsBetween(const QString& from, const QString& to) {
    const QString format = QStringLiteral("hh:mm:ss");
    const int seconds = QTime::fromString(from, format).secsTo(QTime::fromString(to, format));
    constexpr int Day = 24 * 3600;
    // A step of over half a day is taken as crossing midnight: 23:59:58 to 00:00:01 is -86397 s,
    // plus 86400 gives 3.
    return seconds < -Day / 2 ? seconds + Day : seconds > Day / 2 ? seconds - Day : seconds;
}

QStringList ProgramSideSearchLines(const QStringList& ips, const QStringList& answers) {
    QStringList lines;
    for (const QString& ip : ips) {
        if (ip == QLatin1String("10.88.0.1")) {
            lines << QStringLiteral("*** IP=10.88.0.1 Mask=255.255.255.255 Broadcast=10.88.0.1")
                  << QStringLiteral("*** Skipped");
            continue;
        }
        lines << QStringLiteral("*** IP=10.77.0.1 Mask=255.255.255.0 Broadcast=10.77.0.255");
        for (const QString& answer : answers)
            lines << QString::fromLatin1(ReceiveLine) + answer;
        lines << QString::fromLatin1(ReceiveLine) + QStringLiteral("0 RemoteIP=");
    }
    return lines;
}

// Sorts just the first block of answers at or after `from`, so several interfaces need a call
// each. The closing zero-length line stays in place; without any answer line nothing moves.
void SortAnswerLines(QStringList& messages, qsizetype from) {
    const auto first = std::find_if(messages.begin() + from, messages.end(), [](const QString& m) {
        return m.startsWith(QLatin1String(ReceiveLine));
    });
    const auto last = std::find(first, messages.end(),
                                QString::fromLatin1(ReceiveLine) + QStringLiteral("0 RemoteIP="));
    std::sort(first, last);
}

}  // namespace tarvonix
