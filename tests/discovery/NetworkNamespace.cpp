/*
 * Starts external tools synchronously and uses them to run a gtest case a second time inside fresh
 * namespaces. The parent first probes that a veth pair can be made, then starts its own binary
 * with a filter for the current test and the stage in the environment. The copy reads that stage
 * and sets up its links and host name through the same helpers.
 */
#include "NetworkNamespace.h"

#include "SimProcess.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvonix {

int NamespaceStage() {
    // An unset or non-numeric variable also gives 0.
    return qEnvironmentVariableIntValue(NamespaceStageVariable);
}

QString FindTool(const char* name) {
    const QString tool = QString::fromLatin1(name);
    QString path = QStandardPaths::findExecutable(tool);
    // The sbin folders are often missing from an ordinary user's PATH. An empty result means
    // neither search found the tool.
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
        // A process ended by the kill reports CrashExit, so a timeout leaves `ok` false; output
        // written before it is still returned.
        process.kill();
        process.waitForFinished();
    }
    run.output = process.readAll();
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

bool RunIp(const QString& command) {
    // Splits at each single space without quoting, so a doubled space would pass `ip` an empty
    // argument.
    const ToolRun run = RunTool(FindTool("ip"), command.split(QLatin1Char(' ')));
    EXPECT_TRUE(run.ok) << "ip " << command.toStdString() << ": " << run.output.constData();
    return run.ok;
}

bool RunIp(const char* command) {
    return RunIp(QString::fromLatin1(command));
}

QStringList CurrentTestArguments() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return {
        QCoreApplication::applicationFilePath(),
        QStringLiteral("--gtest_filter=%1.%2")
            .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()))};
}

// GTEST_SKIP returns from this function only, so the calling test must not go on to its namespace
// body afterwards.
void RunCurrentTestInNamespace() {
    EnsureApplication();
    const QString unshare = FindTool("unshare");
    const QString ip = FindTool("ip");
    if (unshare.isEmpty() || ip.isEmpty())
        GTEST_SKIP() << "needs unshare and ip to make a network namespace of its own; a discovery "
                        "pass must never run in the machine's own network";
    // The pair is made in a throwaway namespace and disappears with it.
    const ToolRun probe =
        RunTool(unshare, {QStringLiteral("-rnu"), ip, QStringLiteral("link"), QStringLiteral("add"),
                          QStringLiteral("tvx0"), QStringLiteral("type"), QStringLiteral("veth"),
                          QStringLiteral("peer"), QStringLiteral("name"), QStringLiteral("tvx1")});
    if (!probe.ok)
        GTEST_SKIP() << "cannot make a user and network namespace with a veth pair here, so no "
                        "discovery is tried (it must never run in the machine's own network): "
                     << probe.output.constData();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(NamespaceStageVariable), QStringLiteral("1"));
    const ToolRun inside =
        RunTool(unshare, QStringList{QStringLiteral("-rnu")} + CurrentTestArguments(), environment);
    EXPECT_TRUE(inside.ok) << inside.output.constData();
    // Exit code 0 is not enough: a copy that skipped its test, or whose filter matched none, also
    // exits with 0.
    EXPECT_TRUE(inside.output.contains("[  PASSED  ] 1 test")) << inside.output.constData();
}

bool SetHostName(const char* name) {
    if (::sethostname(name, std::strlen(name)) == 0)
        return true;
    ADD_FAILURE() << "sethostname: " << std::strerror(errno);
    return false;
}

}  // namespace tarvonix
