/*
 * Runs one test of this binary again inside Linux namespaces and steers the copies from there. The
 * stage variable in the environment tells a process its role: stage 0 probes for the tools and
 * starts stage 1 under `unshare`, and stage 1 builds links with `ip` and can start further copies.
 * A copy and its starter talk through the copy's output: it prints the ready line, a link is then
 * moved to it by process id, and at the end the test framework's own pass line is looked for.
 */
#include "support/NetworkNamespace.h"

#include "support/Platform.h"
#include "support/SimProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tarvonix {

int NamespaceStage() {
    // An unset variable, or one that is no number, reads as 0, so a normal start counts as the
    // machine's own namespace.
    return qEnvironmentVariableIntValue(NamespaceStageVariable);
}

QString FindTool(const char* name) {
    const QString tool = QString::fromLatin1(name);
    QString path = QStandardPaths::findExecutable(tool);
    // The search path of an ordinary user often lacks the sbin folders, where `ip` may live. Empty
    // when the tool is in neither place.
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(
            tool, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

ToolRun RunTool(const QString& program,
                const QStringList& arguments,
                const QProcessEnvironment& environment,
                int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForFinished(timeoutMs)) {
        // The killed process counts as crashed, so `ok` stays false after a timeout, while
        // `output` still holds what was printed until then.
        process.kill();
        process.waitForFinished();
    }
    run.output = process.readAll();
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

bool RunIp(const QString& command) {
    // Words are split at each single blank, without quoting: two blanks in a row would hand `ip`
    // an empty argument.
    const ToolRun run = RunTool(FindTool("ip"), command.split(QLatin1Char(' ')));
    EXPECT_TRUE(run.ok) << "ip " << command.toStdString() << ": " << run.output.constData();
    return run.ok;
}

bool RunIp(const char* command) {
    return RunIp(QString::fromLatin1(command));
}

void RunInNamespaces(void (*first)(), void (*others)()) {
    EnsureApplication();
    switch (NamespaceStage()) {
        case 0:
            RunCurrentTestInNamespace();
            return;
        case 1:
            first();
            return;
        default:
            others();
    }
}

bool BuildProgramSideNetwork() {
    for (const char* command : {"link set lo up", "addr add 10.77.0.1/24 brd + dev tvx0",
                                "link set tvx0 up", "link add tvx2 type veth peer name tvx3",
                                "addr add 10.88.0.1/32 dev tvx2", "link set tvx2 up"}) {
        if (!RunIp(command))
            return false;
    }
    return true;
}

QStringList CurrentTestArguments() {
    // Null outside a running test, so this is only for calls from a test's body.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return {
        QCoreApplication::applicationFilePath(),
        QStringLiteral("--gtest_filter=%1.%2")
            .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()))};
}

void RunCurrentTestInNamespace() {
    SKIP_ON_WINDOWS(NotOnWindows::NetworkNamespace);
    EnsureApplication();
    const QString unshare = FindTool("unshare");
    const QString ip = FindTool("ip");
    if (unshare.isEmpty() || ip.isEmpty())
        GTEST_SKIP() << "needs unshare and ip to make a network namespace of its own; a discovery "
                        "pass must never run in the machine's own network";
    // A trial in a throwaway namespace: the pair vanishes with it when `ip` ends, so stage 1
    // starts without a tvx0 and makes its own.
    const ToolRun probe =
        RunTool(unshare, {QStringLiteral("-rnu"), ip, QStringLiteral("link"), QStringLiteral("add"),
                          QStringLiteral("tvx0"), QStringLiteral("type"), QStringLiteral("veth"),
                          QStringLiteral("peer"), QStringLiteral("name"), QStringLiteral("tvx1")});
    if (!probe.ok)
        GTEST_SKIP() << "cannot make a user and network namespace with a veth pair here, so no "
                        "discovery is tried (it must never run in the machine's own network): "
                     << probe.output.constData();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Stage 1 keeps the copy from coming back here and starting yet another one.
    environment.insert(QString::fromLatin1(NamespaceStageVariable), QStringLiteral("1"));
    const ToolRun inside =
        RunTool(unshare, QStringList{QStringLiteral("-rnu")} + CurrentTestArguments(), environment);
    EXPECT_TRUE(inside.ok) << inside.output.constData();
    // A skipped test also exits with 0 but is counted as "0 tests" passed, so the exit code alone
    // would not show that the body ran.
    EXPECT_TRUE(inside.output.contains("[  PASSED  ] 1 test")) << inside.output.constData();
}

bool SetHostName(const char* name) {
#ifdef _WIN32
    ADD_FAILURE() << "no host name namespace on Windows to name " << name;
    return false;
#else
    // Renames whatever host name namespace this process is in, so it belongs in stage 1 or later;
    // at stage 0 it would aim at the machine's own name.
    if (::sethostname(name, std::strlen(name)) == 0)
        return true;
    ADD_FAILURE() << "sethostname: " << std::strerror(errno);
    return false;
#endif
}

QStringList OwnAddresses() {
    const ToolRun listing =
        RunTool(FindTool("ip"), {QStringLiteral("-o"), QStringLiteral("-4"), QStringLiteral("addr"),
                                 QStringLiteral("show"), QStringLiteral("up")});
    EXPECT_TRUE(listing.ok) << listing.output.constData();
    static const QRegularExpression entry(QStringLiteral("^\\d+: \\S+\\s+inet ([\\d.]+)/"));
    QStringList addresses;
    for (const QString& line : QString::fromLatin1(listing.output).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = entry.match(line);
        if (match.hasMatch())
            addresses.append(match.captured(1));
    }
    return addresses;
}

namespace {

// Printed by AwaitLink in the copy and awaited by NamespaceCopy::Start in its starter; both must
// use the same text.
constexpr char ReadyLine[] = "namespace ready\n";

}  // namespace

bool AwaitLink(const char* name) {
    std::fputs(ReadyLine, stdout);
    // Output to a pipe is buffered in blocks; unflushed, the line would stay here while both sides
    // wait for each other.
    std::fflush(stdout);
    const QDeadlineTimer handedOver(10000);
    while (!QNetworkInterface::interfaceFromName(QString::fromLatin1(name)).isValid()) {
        if (handedOver.hasExpired()) {
            ADD_FAILURE() << name << " never came into this namespace";
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

NamespaceCopy::~NamespaceCopy() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool NamespaceCopy::Start(int stage, const QProcessEnvironment& environment) {
    QProcessEnvironment copyEnvironment = environment;
    // Set last, so it replaces the stage inherited from the starter. With RunInNamespaces it must
    // be 2 or more, since 1 would run `first` again.
    copyEnvironment.insert(QString::fromLatin1(NamespaceStageVariable), QString::number(stage));
    process_.setProcessEnvironment(copyEnvironment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(FindTool("unshare"),
                   QStringList{QStringLiteral("-nu")} + CurrentTestArguments());
    if (!process_.waitForStarted(5000)) {
        ADD_FAILURE() << "cannot start unshare";
        return false;
    }
    // unshare turns into the copy itself, so its process is the one in the new namespace; a
    // link moves only once the copy says it is there.
    return AwaitLine(ReadyLine);
}

bool NamespaceCopy::HandOver(const QString& link) {
    // Needs a copy that is still running, as `ip` finds the namespace by process id. A moved link
    // arrives down and without addresses, so it is configured in the copy.
    return RunIp(QStringLiteral("link set %1 netns %2").arg(link).arg(process_.processId()));
}

bool NamespaceCopy::AwaitLine(const QByteArray& line, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // Searches everything read so far, not just new output: a line that came earlier counts at
    // once, and so does a second wait for the same text.
    while (!output_.contains(line)) {
        if (deadline.hasExpired() || process_.state() != QProcess::Running) {
            // The copy may print the line and end between the last read and this check, so what is
            // left in the pipe is read before giving up.
            output_ += process_.readAll();
            if (output_.contains(line))
                return true;
            ADD_FAILURE() << "no \"" << line.trimmed().constData()
                          << "\" from the copy: " << output_.constData();
            return false;
        }
        // Short waits let the loop notice soon that the copy has ended, instead of sitting out the
        // whole timeout.
        process_.waitForReadyRead(50);
        output_ += process_.readAll();
    }
    return true;
}

void NamespaceCopy::ExpectPassed(int timeoutMs) {
    // A copy that serves until its input ends needs CloseInput first; otherwise it is killed here
    // and fails the exit status check below.
    if (!process_.waitForFinished(timeoutMs))
        process_.kill();
    process_.waitForFinished();
    output_ += process_.readAll();
    EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit) << output_.constData();
    EXPECT_EQ(process_.exitCode(), 0) << output_.constData();
    // `output_` also keeps what AwaitLine read, so the pass line is found even if it was taken in
    // earlier.
    EXPECT_TRUE(output_.contains("[  PASSED  ] 1 test")) << output_.constData();
}

}  // namespace tarvonix
