#include "support/SimProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace tarvonix {

namespace {

QString SimPath() {
    return qEnvironmentVariable("TARVONIX_BIN_DIR") + QStringLiteral("/tarvonix-sim");
}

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
    ::kill(pid_t(process_.processId()), SIGTERM);
    if (!process_.waitForFinished(5000)) {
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
