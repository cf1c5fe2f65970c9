#include "LogLines.h"
#include "support/NetworkNamespace.h"
#include "support/SimProcess.h"

#include "data/IniFile.h"
#include "link/NetworkInterfaces.h"
#include "link/ScaleSearch.h"
#include "link/SerialPort.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace tarvonix {
namespace {

// Where the first stage's serial simulator put its pseudo-terminal, for the second stage.
constexpr char SerialScaleVariable[] = "TARVONIX_DISCOVERY_SERIAL";
constexpr char ReadyLine[] = "namespace ready";

const QStringList ThreadStartLines = {
    QStringLiteral("UDP Settings Completed"),
    QStringLiteral("Scales List Created"),
    QStringLiteral("Scales Mode List Created"),
    QStringLiteral("Temp Scales List Created"),
    QStringLiteral("Temp Scales Mode List Created"),
    QStringLiteral("Thread Started"),
    QStringLiteral("Get Local IP"),
};

bool WaitForSearchDone(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!SearchDone.load(std::memory_order_acquire)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

// Asks the running thread for one pass, waits at most `timeoutMs` for it, then ends the thread.
struct Pass {
    bool done = false;
    qint64 elapsedMs = 0;
};
Pass RunOnePass(int timeoutMs) {
    QElapsedTimer took;
    took.start();
    RequestSearch();
    Pass pass;
    pass.done = WaitForSearchDone(timeoutMs);
    pass.elapsedMs = took.elapsed();
    StopScalesThread();
    return pass;
}

// Stage 2, the program's side in a network namespace of its own: the one end of the veth pair
// that the first stage hands over, and an interface with a single-host mask. Two simulators here
// answer from this computer's own addresses, which are not scales; its host name names a scale's
// address, which is listed all the same.
void SearchFromSecondNamespace() {
    std::fputs("namespace ready\n", stdout);
    std::fflush(stdout);
    ASSERT_TRUE(SetHostName("10.77.0.5"));
    const QDeadlineTimer handedOver(10000);
    while (!QNetworkInterface::interfaceFromName(QStringLiteral("tvx0")).isValid()) {
        ASSERT_FALSE(handedOver.hasExpired()) << "tvx0 never came into this namespace";
        QThread::msleep(20);
    }
    ASSERT_TRUE(BuildProgramSideNetwork());

    QStringList ips;
    QStringList masks;
    GetInterfaceList(ips, masks);
    QStringList sortedIps = ips;
    sortedIps.sort();
    ASSERT_EQ(sortedIps, (QStringList{QStringLiteral("10.77.0.1"), QStringLiteral("10.88.0.1")}));
    // The broadcast comes back to this computer too, so these hear it on the searched interface.
    SimProcess ownAnswers[2];
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(ownAnswers[i].Start({QStringLiteral("--discovery"), QStringLiteral("--no-tcp"),
                                         QStringLiteral("--address"), sortedIps.at(i)}));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        QFile ini(folder.filePath(QLatin1String(SettingsFileName)));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Ports]\r\nCOM3=" + qgetenv(SerialScaleVariable) + "\r\nCOM4=\r\n");
    }
    LoadPortMap(IniFile::Load(folder.filePath(QLatin1String(SettingsFileName))));

    StartScalesThread(folder.path(), {QStringLiteral("3"), QStringLiteral("4")});
    const auto [done, elapsedMs] = RunOnePass(30000);
    ASSERT_TRUE(done) << "the pass never set SearchDone";
    EXPECT_FALSE(SearchRequested.load());
    // One searched interface: the 2000 ms pause and the last 1500 ms wait.
    EXPECT_GE(elapsedMs, 3400);
    EXPECT_LT(elapsedMs, 15000);

    QStringList log = ReadThreadLog(folder.path());
    // The listed scales are those of the 34-byte lines not from this computer, as they came.
    QStringList answered;
    for (const QString& message : log) {
        const QString listed = QString::fromLatin1(ReceiveLine) + QStringLiteral("34 RemoteIP=");
        if (message.startsWith(listed) && !sortedIps.contains(message.mid(listed.size())))
            answered.append(message.mid(listed.size()));
    }
    ASSERT_EQ(answered.size(), 3);
    EXPECT_EQ(ScaleAddresses, answered + QStringList{QStringLiteral("COM3")});
    QMap<QString, quint8> modeOf{{QStringLiteral("10.77.0.2"), 2},
                                 {QStringLiteral("10.77.0.3"), 7},
                                 {QStringLiteral("10.77.0.5"), 1},
                                 {QStringLiteral("COM3"), 0}};
    QList<quint8> expectedModes;
    for (const QString& address : ScaleAddresses)
        expectedModes.append(modeOf.value(address, 255));
    EXPECT_EQ(ScaleModes, expectedModes);

    QStringList expected = ThreadStartLines;
    expected << LocalIPLine() << QStringLiteral("*** Available interfaces:");
    expected += ProgramSideSearchLines(
        ips, {QStringLiteral("16384 RemoteIP=10.77.0.6"),  // cut to the receive buffer
              QStringLiteral("33 RemoteIP=10.77.0.4"), QStringLiteral("34 RemoteIP=10.77.0.2"),
              QStringLiteral("34 RemoteIP=10.77.0.3"), QStringLiteral("34 RemoteIP=10.77.0.5"),
              QStringLiteral("34 RemoteIP=10.77.0.1"), QStringLiteral("34 RemoteIP=10.88.0.1")});
    expected << QStringLiteral("*** COM-ports found: 2") << QStringLiteral("*** COM-port: 3")
             << QStringLiteral("  - Port Opened Successfully")
             << QStringLiteral("  - Send Completed Successfully")
             << QStringLiteral("  - Read Completed Successfully, Length=34")
             << QStringLiteral("*** COM-port: 4");  // disabled: no line after it
    SortAnswerLines(log);
    SortAnswerLines(expected);
    EXPECT_EQ(log, expected);
}

// Stage 1: the scales' side. Five simulators share one veth end; the other end goes to the
// program in a namespace of its own, so that the program sees one interface towards them.
void ServeScalesToSecondNamespace() {
    for (const char* command :
         {"link set lo up", "link add tvx0 type veth peer name tvx1",
          "addr add 10.77.0.2/24 brd + dev tvx1", "addr add 10.77.0.3/24 dev tvx1",
          "addr add 10.77.0.4/24 dev tvx1", "addr add 10.77.0.5/24 dev tvx1",
          "addr add 10.77.0.6/24 dev tvx1", "link set tvx1 up"})
        ASSERT_TRUE(RunIp(command));

    struct Scale {
        const char* address;
        const char* option;
        const char* value;
    };
    const Scale scales[] = {
        {"10.77.0.2", "--mode", "2"},
        {"10.77.0.3", "--mode", "7"},
        {"10.77.0.4", "--discovery-length", "33"},
        {"10.77.0.5", "--mode", "1"},  // the program's host name names it, yet it is a scale
        {"10.77.0.6", "--discovery-length", "20000"},
    };
    SimProcess simulators[std::size(scales)];
    for (size_t i = 0; i < std::size(scales); ++i)
        ASSERT_TRUE(simulators[i].Start(
            {QStringLiteral("--discovery"), QStringLiteral("--no-tcp"), QStringLiteral("--address"),
             QString::fromLatin1(scales[i].address), QString::fromLatin1(scales[i].option),
             QString::fromLatin1(scales[i].value)}));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString serialLink = folder.filePath(QStringLiteral("com3"));
    SimProcess serialScale;
    ASSERT_TRUE(serialScale.Start({QStringLiteral("--no-tcp"), QStringLiteral("--serial"),
                                   serialLink, QStringLiteral("--mode"), QStringLiteral("0")}));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(NamespaceStageVariable), QStringLiteral("2"));
    environment.insert(QString::fromLatin1(SerialScaleVariable), serialLink);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(FindTool("unshare"), QStringList{QStringLiteral("-nu")} + CurrentTestArguments());
    ASSERT_TRUE(program.waitForStarted(5000));
    // unshare turns into the test itself, so its process is the one in the new namespace; the
    // link moves only once it says it is there.
    QByteArray output;
    const QDeadlineTimer deadline(10000);
    while (!output.contains(ReadyLine) && !deadline.hasExpired() &&
           program.state() == QProcess::Running) {
        program.waitForReadyRead(100);
        output += program.readAll();
    }
    ASSERT_TRUE(output.contains(ReadyLine)) << output.constData();
    ASSERT_TRUE(RunIp(QStringLiteral("link set tvx0 netns %1").arg(program.processId())));
    if (!program.waitForFinished(60000))
        program.kill();
    program.waitForFinished();
    output += program.readAll();
    EXPECT_EQ(program.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

TEST(DiscoveryPass, NetworkScalesThenSerialScales) {
    RunInNamespaces(ServeScalesToSecondNamespace, SearchFromSecondNamespace);
}

// Three networks, each in a namespace of its own behind a veth pair, so that a broadcast on one
// reaches only its own scales.
struct ScaleNetwork {
    const char* programEnd;
    const char* scaleEnd;
    const char* programAddress;
    const char* broadcast;
    QList<QPair<const char*, const char*>> scales;  // address, mode
};
const ScaleNetwork Networks[] = {
    {"tvx0", "tvx1", "10.71.0.1", "10.71.0.255", {{"10.71.0.2", "0"}}},
    {"tvx2", "tvx3", "10.72.0.1", "10.72.0.255", {{"10.72.0.2", "1"}, {"10.72.0.3", "2"}}},
    {"tvx4", "tvx5", "10.73.0.1", "10.73.0.255", {{"10.73.0.2", "7"}}},
};
// Two networks whose devices never stop answering: one floods, one answers every 400 ms.
const ScaleNetwork FloodedNetworks[] = {
    {"tvx0", "tvx1", "10.74.0.1", "10.74.0.255", {{"10.74.0.2", "1"}}},
    {"tvx2", "tvx3", "10.75.0.1", "10.75.0.255", {{"10.75.0.2", "1"}}},
};
const QStringList FloodOptions[] = {
    {QStringLiteral("--discovery-repeat"), QStringLiteral("1000000")},
    {QStringLiteral("--discovery-repeat"), QStringLiteral("1000"),
     QStringLiteral("--discovery-interval"), QStringLiteral("400")},
};
constexpr char NetworkVariable[] = "TARVONIX_DISCOVERY_NETWORK";
constexpr char FloodVariable[] = "TARVONIX_DISCOVERY_FLOOD";
constexpr char ScalesReadyLine[] = "scales ready\n";

// Stage 2: one network's scales, served until the program's side closes this copy's input.
void ServeOneNetwork() {
    const int index = qEnvironmentVariableIntValue(NetworkVariable);
    const bool flooded = qEnvironmentVariableIsSet(FloodVariable);
    const ScaleNetwork& network = flooded ? FloodedNetworks[index] : Networks[index];
    ASSERT_TRUE(AwaitLink(network.scaleEnd));
    ASSERT_TRUE(RunIp("link set lo up"));
    for (const auto& [address, mode] : network.scales) {
        ASSERT_TRUE(RunIp(QStringLiteral("addr add %1/24 brd + dev %2")
                              .arg(QLatin1String(address), QLatin1String(network.scaleEnd))));
    }
    ASSERT_TRUE(RunIp(QStringLiteral("link set %1 up").arg(QLatin1String(network.scaleEnd))));
    std::vector<std::unique_ptr<SimProcess>> running;
    for (const auto& [address, mode] : network.scales) {
        running.push_back(std::make_unique<SimProcess>());
        ASSERT_TRUE(running.back()->Start(
            QStringList{QStringLiteral("--discovery"), QStringLiteral("--no-tcp"),
                        QStringLiteral("--address"), QLatin1String(address),
                        QStringLiteral("--mode"), QLatin1String(mode)} +
            (flooded ? FloodOptions[index] : QStringList{})));
    }
    std::fputs(ScalesReadyLine, stdout);
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
    }
}

// Stage 1: a veth pair per network, its far end handed to a copy at stage 2 that serves the
// network's scales, its near end the program's interface towards them.
template <size_t N>
void ConnectNetworks(const ScaleNetwork (&networks)[N], NamespaceCopy (&copies)[N], bool flooded) {
    for (size_t i = 0; i < N; ++i) {
        const ScaleNetwork& network = networks[i];
        ASSERT_TRUE(
            RunIp(QStringLiteral("link add %1 type veth peer name %2")
                      .arg(QLatin1String(network.programEnd), QLatin1String(network.scaleEnd))));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(NetworkVariable), QString::number(i));
        if (flooded)
            environment.insert(QString::fromLatin1(FloodVariable), QStringLiteral("1"));
        ASSERT_TRUE(copies[i].Start(2, environment));
        ASSERT_TRUE(copies[i].HandOver(QLatin1String(network.scaleEnd)));
        ASSERT_TRUE(RunIp(
            QStringLiteral("addr add %1/24 brd + dev %2")
                .arg(QLatin1String(network.programAddress), QLatin1String(network.programEnd))));
        ASSERT_TRUE(RunIp(QStringLiteral("link set %1 up").arg(QLatin1String(network.programEnd))));
    }
    for (NamespaceCopy& copy : copies)
        ASSERT_TRUE(copy.AwaitLine(ScalesReadyLine));
    // The program takes its own addresses when its thread starts: every interface must be up
    // by then, or which one is "first" depends on how fast the links came up.
    const QDeadlineTimer up(10000);
    for (;;) {
        const QStringList own = GetLocalAddresses();
        if (std::all_of(std::begin(networks), std::end(networks), [&](const ScaleNetwork& n) {
                return own.contains(QLatin1String(n.programAddress));
            }))
            break;
        ASSERT_FALSE(up.hasExpired()) << own.join(u' ').toStdString();
        QThread::msleep(20);
    }
}

// One pass with its log in `folder`, then the copies that serve the networks are told to end.
template <size_t N>
Pass RunPassBeside(NamespaceCopy (&copies)[N], const QString& folder, int timeoutMs) {
    StartScalesThread(folder, {});
    const Pass pass = RunOnePass(timeoutMs);
    for (NamespaceCopy& copy : copies)
        copy.CloseInput();
    return pass;
}

// Stage 1, the program's side: the three networks are searched at once, in about the time of
// one, and still reported interface after interface in the list's order.
void SearchThreeNetworks() {
    ASSERT_TRUE(RunIp("link set lo up"));
    NamespaceCopy copies[std::size(Networks)];
    ASSERT_NO_FATAL_FAILURE(ConnectNetworks(Networks, copies, false));

    QStringList ips;
    QStringList masks;
    GetInterfaceList(ips, masks);
    ASSERT_EQ(ips.size(), qsizetype(std::size(Networks)));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto [done, elapsedMs] = RunPassBeside(copies, folder.path(), 30000);
    ASSERT_TRUE(done) << "the pass never set SearchDone";
    // One pause and one last wait for all three, not one after another (10.5 s).
    EXPECT_GE(elapsedMs, 3400);
    EXPECT_LT(elapsedMs, 7000);

    QStringList stamps;
    QStringList log = ReadThreadLog(folder.path(), &stamps);
    QStringList expected = ThreadStartLines;
    expected << LocalIPLine() << QStringLiteral("*** Available interfaces:");
    QMap<QString, quint8> modeOf;
    QList<qsizetype> firstLines;
    for (const QString& ip : ips) {
        const auto network = std::find_if(
            std::begin(Networks), std::end(Networks),
            [&ip](const ScaleNetwork& n) { return ip == QLatin1String(n.programAddress); });
        ASSERT_NE(network, std::end(Networks)) << ip.toStdString();
        firstLines << expected.size();
        expected << QStringLiteral("*** IP=%1 Mask=255.255.255.0 Broadcast=%2")
                        .arg(ip, QLatin1String(network->broadcast));
        for (const auto& [address, mode] : network->scales) {
            expected << QString::fromLatin1(ReceiveLine) + QStringLiteral("34 RemoteIP=") +
                            QLatin1String(address);
            modeOf.insert(QLatin1String(address), quint8(QByteArray(mode).toUInt()));
        }
        expected << QString::fromLatin1(ReceiveLine) + QStringLiteral("0 RemoteIP=");
    }
    expected << QStringLiteral("*** COM-ports found: 0");
    // The scales are listed as their answers are logged: interface after interface, each in the
    // order its answers came.
    const QString listed = QString::fromLatin1(ReceiveLine) + QStringLiteral("34 RemoteIP=");
    QStringList expectedAddresses;
    QList<quint8> expectedModes;
    for (const QString& message : log) {
        if (message.startsWith(listed)) {
            expectedAddresses << message.mid(listed.size());
            expectedModes << modeOf.value(expectedAddresses.last(), 255);
        }
    }
    for (const qsizetype first : firstLines) {
        SortAnswerLines(log, first);
        SortAnswerLines(expected, first);
    }
    EXPECT_EQ(log, expected);
    EXPECT_EQ(ScaleAddresses, expectedAddresses);
    EXPECT_EQ(ScaleModes, expectedModes);
    // Each line carries the time of its event, not of its writing: the last interface's search
    // began some 3.5 s before the first one's last wait ended, though it is written after it.
    ASSERT_EQ(stamps.size(), log.size());
    EXPECT_GE(SecondsBetween(stamps.at(firstLines.last()), stamps.at(firstLines.at(1) - 1)), 3);

    for (NamespaceCopy& copy : copies)
        copy.ExpectPassed();
}

TEST(DiscoveryPass, InterfacesAreSearchedAtOnceAndReportedInListOrder) {
    RunInNamespaces(SearchThreeNetworks, ServeOneNetwork);
}

// Stage 1, the program's side of two networks whose devices answer without end: each
// interface takes answers for at most 10 s and at most 256 of them, says so in "Tvt.log" once,
// and the pass ends as usual.
void SearchFloodedNetworks() {
    ASSERT_TRUE(RunIp("link set lo up"));
    NamespaceCopy copies[std::size(FloodedNetworks)];
    ASSERT_NO_FATAL_FAILURE(ConnectNetworks(FloodedNetworks, copies, true));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto [done, elapsedMs] = RunPassBeside(copies, folder.path(), 60000);
    ASSERT_TRUE(done) << "the pass never set SearchDone";
    // The pause, then at most 10 s of answers; a margin for a loaded machine.
    EXPECT_LT(elapsedMs, 2000 + 10000 + 8000);

    const QStringList log = ReadThreadLog(folder.path());
    const QStringList limits = log.filter(QStringLiteral("*** Answers Limit Reached"));
    ASSERT_EQ(limits.size(), 2) << log.join(u'\n').toStdString();
    // The flood reaches the count, the slow device the time.
    EXPECT_EQ(limits.filter(QStringLiteral(": 256 Answers in ")).size(), 1);
    EXPECT_EQ(
        log.filter(QString::fromLatin1(ReceiveLine) + QStringLiteral("34 RemoteIP=10.74")).size(),
        256);
    EXPECT_LT(
        log.filter(QString::fromLatin1(ReceiveLine) + QStringLiteral("34 RemoteIP=10.75")).size(),
        256);
    EXPECT_LE(ScaleAddresses.size(), 2 * 256);
}

TEST(DiscoveryPass, DevicesThatAnswerWithoutEndCannotHoldThePass) {
    RunInNamespaces(SearchFloodedNetworks, ServeOneNetwork);
}

// Only loopback in the namespace and no serial port: the pass ends at once with nothing found.
TEST(DiscoveryPass, NothingToSearchEndsAtOnce) {
    EnsureApplication();
    if (NamespaceStage() == 0) {
        RunCurrentTestInNamespace();
        return;
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        QFile earlier(folder.filePath(QStringLiteral("Tvt.log")));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("12:00:00 an earlier run\r\n");
    }
    ScaleAddresses = {QStringLiteral("192.168.0.5")};
    ScaleModes = {1};

    StopScalesThread();  // none runs yet: nothing to do
    StartScalesThread(folder.path(), {});
    EXPECT_TRUE(ScaleAddresses.isEmpty());
    EXPECT_TRUE(ScaleModes.isEmpty());
    EXPECT_FALSE(SearchDone.load());
    const auto [done, elapsedMs] = RunOnePass(10000);
    ASSERT_TRUE(done) << "the pass never set SearchDone";
    EXPECT_LT(elapsedMs, 2000);  // a single interface would take 3.5 s
    EXPECT_FALSE(SearchRequested.load());
    EXPECT_TRUE(ScaleAddresses.isEmpty());
    EXPECT_TRUE(ScaleModes.isEmpty());

    WriteThreadLog(QStringLiteral("Весы не найдены"));
    QFile file(folder.filePath(QStringLiteral("Tvt.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        file.readAll().endsWith(" \xC2\xE5\xF1\xFB \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED\xFB\r\n"));
    const QStringList expected =
        ThreadStartLines + QStringList{LocalIPLine(), QStringLiteral("*** Available interfaces:"),
                                       QStringLiteral("*** COM-ports found: 0"),
                                       QStringLiteral("Весы не найдены")};
    EXPECT_EQ(ReadThreadLog(folder.path()), expected);
}

}  // namespace
}  // namespace tarvonix
