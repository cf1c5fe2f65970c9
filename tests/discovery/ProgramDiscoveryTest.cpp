#include "LogLines.h"
#include "support/NetworkNamespace.h"
#include "support/SimProcess.h"

#include "link/NetworkInterfaces.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvonix {
namespace {

// Stage 2, the program's side: the real executable in the console, without "Scales.txt", so
// that it searches. It sees the veth end towards the scales and an interface with a single-host
// mask.
void RunProgramInSecondNamespace() {
    ASSERT_TRUE(AwaitLink("tvx0"));
    ASSERT_TRUE(BuildProgramSideNetwork());
    QStringList ips;
    QStringList masks;
    GetInterfaceList(ips, masks);
    ASSERT_EQ(ips.size(), 2);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        QByteArray ini = "[Global]\r\nAutoload=5\r\n[Ports]\r\n";
        for (int n = 1; n <= 9; ++n)
            ini += "COM" + QByteArray::number(n) + "=\r\n";
        QFile file(folder.filePath(QStringLiteral("Tarvonix.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    QProcess program;
    program.setStandardInputFile(QProcess::nullDevice());
    program.start(
        QDir(qEnvironmentVariable("TARVONIX_BIN_DIR")).filePath(QStringLiteral("tarvonix")),
        {QStringLiteral("--console"), QStringLiteral("--dir"), folder.path(),
         QStringLiteral("ERASE"), QStringLiteral("1"), QStringLiteral("0")});
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString output = QString::fromUtf8(program.readAllStandardOutput());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();

    // The scales are listed in the order their answers came, which "Tvt.log" shows.
    QStringList log = ReadThreadLog(folder.path());
    const QString listed = QString::fromLatin1(ReceiveLine) + QStringLiteral("34 RemoteIP=");
    const QMap<QString, QString> itemOf{{QStringLiteral("10.77.0.2"), QStringLiteral(" (ДЛН)")},
                                        {QStringLiteral("10.77.0.3"), QStringLiteral(" (ZEMO)")}};
    QStringList items;
    for (const QString& message : log) {
        if (message.startsWith(listed))
            items << message.mid(listed.size()) + itemOf.value(message.mid(listed.size()));
    }
    ASSERT_EQ(items.size(), 2);

    const QStringList mainLog = ReadLogMessages(folder.filePath(QStringLiteral("Tv.log")));
    const qsizetype searched = mainLog.indexOf(QStringLiteral("   Need to Search Set to True"));
    ASSERT_GE(searched, 0);
    EXPECT_EQ(
        mainLog.mid(searched),
        (QStringList{QStringLiteral("   Need to Search Set to True"),
                     QStringLiteral("   Search Completed"), QStringLiteral("   Scales Found: 2"),
                     QStringLiteral("   - ") + items.at(0), QStringLiteral("   - ") + items.at(1),
                     QStringLiteral("Find Scales Completed")}));
    for (const QString& item : items) {
        // The connection's state line and the erase's end with the item they serve.
        EXPECT_EQ(output.count(QStringLiteral(": ") + item + u'\n'), 2) << output.toStdString();
        // And its outcome line starts with it.
        EXPECT_TRUE(output.contains(u'\n' + item + QStringLiteral(": "))) << output.toStdString();
    }

    QStringList expected = {LocalIPLine(), QStringLiteral("*** Available interfaces:")};
    expected += ProgramSideSearchLines(
        ips, {QStringLiteral("33 RemoteIP=10.77.0.4"), QStringLiteral("34 RemoteIP=10.77.0.2"),
              QStringLiteral("34 RemoteIP=10.77.0.3")});
    expected << QStringLiteral("*** COM-ports found: 0");
    const qsizetype local = log.indexOf(expected.first());
    ASSERT_GE(local, 0);
    log = log.mid(local);
    SortAnswerLines(log);
    SortAnswerLines(expected);
    EXPECT_EQ(log, expected);
}

// Stage 1, the scales' side: two scales that answer and serve, and one whose 33-byte answer is
// no scale's, behind one veth end; the other end goes to the program's namespace.
void ServeScalesToProgram() {
    for (const char* command :
         {"link set lo up", "link add tvx0 type veth peer name tvx1",
          "addr add 10.77.0.2/24 brd + dev tvx1", "addr add 10.77.0.3/24 dev tvx1",
          "addr add 10.77.0.4/24 dev tvx1", "link set tvx1 up"})
        ASSERT_TRUE(RunIp(command));
    SimProcess scales[3];
    ASSERT_TRUE(scales[0].Start({QStringLiteral("--discovery"), QStringLiteral("--address"),
                                 QStringLiteral("10.77.0.2"), QStringLiteral("--mode"),
                                 QStringLiteral("2")}));
    ASSERT_TRUE(scales[1].Start({QStringLiteral("--discovery"), QStringLiteral("--address"),
                                 QStringLiteral("10.77.0.3"), QStringLiteral("--mode"),
                                 QStringLiteral("0")}));
    ASSERT_TRUE(scales[2].Start({QStringLiteral("--discovery"), QStringLiteral("--no-tcp"),
                                 QStringLiteral("--address"), QStringLiteral("10.77.0.4"),
                                 QStringLiteral("--discovery-length"), QStringLiteral("33")}));
    NamespaceCopy program;
    ASSERT_TRUE(program.Start(2, QProcessEnvironment::systemEnvironment()));
    ASSERT_TRUE(program.HandOver(QStringLiteral("tvx0")));
    program.ExpectPassed();
}

TEST(ProgramDiscovery, FindsAndServesTheScalesThatAnswer) {
    RunInNamespaces(ServeScalesToProgram, RunProgramInSecondNamespace);
}

}  // namespace
}  // namespace tarvonix
