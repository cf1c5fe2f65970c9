#include "support/SimProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
#ifdef _WIN32
#include <windows.h>

#include <mutex>
#else
#include <csignal>
#endif

namespace tarvonix {

namespace {

QString SimPath() {
    return qEnvironmentVariable("TARVONIX_BIN_DIR") + QStringLiteral("/tarvonix-sim");
}

#ifdef _WIN32
// Windows sends a console's stop event to every process attached to that console, so the
// simulator gets a console of its own, without a window (which would also need a desktop), and
// Stop attaches to it for the moment it sends Ctrl-C there. One at a time: a process has one
// console.
std::mutex consoleMutex;

void GiveOwnConsole(QProcess& process) {
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
        arguments->flags |= CREATE_NO_WINDOW;
    });
}

// Ctrl-C in the console of `process`, as a user stops it; the caller waits for its end while
// this process still ignores the event it sent itself.
class ConsoleInterrupt {
public:
    explicit ConsoleInterrupt(const QProcess& process) : lock_(consoleMutex) {
        hadConsole_ = ::GetConsoleWindow() != nullptr;
        ::FreeConsole();
        if (!::AttachConsole(DWORD(process.processId())))
            return;
        ::SetConsoleCtrlHandler(nullptr, TRUE);
        sent_ = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    }
    ~ConsoleInterrupt() {
        ::FreeConsole();
        if (hadConsole_)
            ::AttachConsole(ATTACH_PARENT_PROCESS);
        ::SetConsoleCtrlHandler(nullptr, FALSE);
    }
    bool Sent() const { return sent_; }

private:
    std::lock_guard<std::mutex> lock_;
    bool hadConsole_ = false;
    bool sent_ = false;
};
#endif

}  // namespace

void EnsureApplication() {
    static int argc = 1;
    static char name[] = "sim_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

SimProcess::SimProcess() {
    EnsureApplication();
#ifdef _WIN32
    GiveOwnConsole(process_);
#endif
}

SimProcess::~SimProcess() {
    Stop();
}

bool SimProcess::Start(const QStringList& arguments) {
    // The same suite run from another build tree may hold our address for a moment.
    const QDeadlineTimer patience(10000);
    for (;;) {
        const QByteArray errors = TryStart(arguments);
        if (errors.isEmpty())
            return true;
        if (!errors.contains("already in use") || patience.hasExpired()) {
            std::fputs(errors.constData(), stderr);
            return false;
        }
        QThread::msleep(200);
    }
}

QByteArray SimProcess::TryStart(const QStringList& arguments) {
    process_.start(SimPath(), arguments);
    if (!process_.waitForStarted(5000))
        return "cannot start " + SimPath().toLocal8Bit() + " (is TARVONIX_BIN_DIR set?)\n";
    const QDeadlineTimer deadline(10000);
    while (!process_.canReadLine()) {
        if (deadline.hasExpired() || process_.state() != QProcess::Running) {
            Stop();
            const QByteArray errors = process_.readAllStandardError();
            return errors.isEmpty() ? QByteArray("no \"ready\" from the simulator\n") : errors;
        }
        process_.waitForReadyRead(100);
    }
    if (process_.readLine() == "ready\n")
        return {};
    Stop();
    return "the simulator's first line was not \"ready\"\n";
}

int SimProcess::Stop() {
    if (process_.state() == QProcess::NotRunning)
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
#ifdef _WIN32
    const ConsoleInterrupt interrupt(process_);
    if (!interrupt.Sent() || !process_.waitForFinished(5000)) {
#else
    ::kill(pid_t(process_.processId()), SIGTERM);
    if (!process_.waitForFinished(5000)) {
#endif
        process_.kill();
        process_.waitForFinished(5000);
        return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

SimRun RunSim(const QStringList& arguments) {
    EnsureApplication();
    QProcess process;
    process.start(SimPath(), arguments);
    SimRun run;
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

QByteArray Exchange(QTcpSocket& socket,
                    const QByteArray& request,
                    qsizetype replySize,
                    int timeoutMs) {
    socket.write(request);
    socket.flush();
    QByteArray reply;
    const QDeadlineTimer deadline(timeoutMs);
    while (reply.size() < replySize && !deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        reply += socket.readAll();
    }
    return reply;
}

}  // namespace tarvonix
