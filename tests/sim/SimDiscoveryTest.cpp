#include "SimProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMap>
#include <QNetworkDatagram>
#include <QProcess>
#include <QStandardPaths>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace tarvonix {
namespace {

// The discovery listens on every address and answers broadcasts, so it runs only inside a
// user and network namespace that the test makes: the test starts itself again under
// `unshare -rn` with this variable set, and that copy builds a veth pair and does the work.
constexpr char InsideNamespace[] = "TARVONIX_SIM_NETNS";

QString FindTool(const char* name) {
    const QString tool = QString::fromLatin1(name);
    QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(
            tool, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

struct ToolRun {
    bool ok = false;
    QByteArray output;
};

ToolRun RunTool(const QString& program,
                const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                int timeoutMs = 30000) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    run.output = process.readAll();
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

QStringList Words(const char* text) {
    return QString::fromLatin1(text).split(QLatin1Char(' '));
}

// Inside the namespace: two simulators on the two ends of a veth pair hear one broadcast and
// each answers from its own address with its own length and mode.
void CheckDiscoveryInsideNamespace() {
    const QString ip = FindTool("ip");
    for (const char* command : {"link set lo up", "link add tvx0 type veth peer name tvx1",
                                "addr add 10.77.0.1/24 dev tvx0", "addr add 10.77.0.2/24 dev tvx1",
                                "link set tvx0 up", "link set tvx1 up"}) {
        const ToolRun run = RunTool(ip, Words(command));
        ASSERT_TRUE(run.ok) << "ip " << command << ": " << run.output.constData();
    }

    SimProcess first;
    ASSERT_TRUE(
        first.Start({QStringLiteral("--discovery"), QStringLiteral("--address"),
                     QStringLiteral("10.77.0.2"), QStringLiteral("--mode"), QStringLiteral("2")}));
    SimProcess second;
    ASSERT_TRUE(second.Start({QStringLiteral("--discovery"), QStringLiteral("--no-tcp"),
                              QStringLiteral("--address"), QStringLiteral("10.77.0.1"),
                              QStringLiteral("--mode"), QStringLiteral("0"),
                              QStringLiteral("--discovery-length"), QStringLiteral("33")}));

    QUdpSocket socket;
    ASSERT_TRUE(socket.bind(QHostAddress::AnyIPv4, 0));
    const QByteArray request = QByteArray::fromHex("F855CE0100000000");
    ASSERT_EQ(socket.writeDatagram(request, QHostAddress(QStringLiteral("10.77.0.255")), 5001),
              request.size());
    QMap<QString, QByteArray> answers;
    const QDeadlineTimer deadline(5000);
    while (answers.size() < 2 && !deadline.hasExpired()) {
        if (!socket.hasPendingDatagrams() &&
            !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        const QNetworkDatagram answer = socket.receiveDatagram();
        EXPECT_EQ(answer.senderPort(), 5001);
        answers.insert(answer.senderAddress().toString(), answer.data());
    }
    ASSERT_EQ(answers.keys(),
              (QStringList{QStringLiteral("10.77.0.1"), QStringLiteral("10.77.0.2")}));
    EXPECT_EQ(answers[QStringLiteral("10.77.0.2")].size(), 34);
    EXPECT_EQ(answers[QStringLiteral("10.77.0.2")].mid(16, 1), QByteArray(1, 2));
    EXPECT_EQ(answers[QStringLiteral("10.77.0.1")].size(), 33);
    EXPECT_EQ(answers[QStringLiteral("10.77.0.1")].mid(16, 1), QByteArray(1, 0));
    EXPECT_EQ(first.Stop(), 0);
    EXPECT_EQ(second.Stop(), 0);
}

TEST(SimDiscovery, SimulatorsAnswerABroadcastFromTheirOwnAddresses) {
    EnsureApplication();
    if (qEnvironmentVariableIsSet(InsideNamespace)) {
        CheckDiscoveryInsideNamespace();
        return;
    }
    const QString unshare = FindTool("unshare");
    const QString ip = FindTool("ip");
    if (unshare.isEmpty() || ip.isEmpty())
        GTEST_SKIP() << "needs unshare and ip to make a network namespace of its own";
    const ToolRun probe = RunTool(unshare, QStringList{QStringLiteral("-rn"), ip} +
                                               Words("link add tvx0 type veth peer name tvx1"));
    if (!probe.ok)
        GTEST_SKIP() << "cannot make a user and network namespace with a veth pair here, so the "
                        "discovery is not tried (it must never run in the machine's own network): "
                     << probe.output.constData();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(InsideNamespace), QStringLiteral("1"));
    const ToolRun inside = RunTool(
        unshare,
        {QStringLiteral("-rn"), QCoreApplication::applicationFilePath(),
         QStringLiteral(
             "--gtest_filter=SimDiscovery.SimulatorsAnswerABroadcastFromTheirOwnAddresses")},
        environment);
    EXPECT_TRUE(inside.ok) << inside.output.constData();
    EXPECT_TRUE(inside.output.contains("[  PASSED  ] 1 test")) << inside.output.constData();
}

}  // namespace
}  // namespace tarvonix
