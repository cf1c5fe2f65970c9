#include "app/system/StopSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <memory>

namespace tarvonix::StopSignals {
namespace {

constexpr int Handled[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> received{0};
int pipeEnds[2] = {-1, -1};
// What a stop says, made in the user's language before any signal can come: the handler may not
// translate.
QByteArray stopping;

void Handle(int signal) {
    int none = 0;
    if (!received.compare_exchange_strong(none, signal)) {
        // Asked twice: the default action, which ends the process.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    const char byte = 1;
    const int savedErrno = errno;
    [[maybe_unused]] ssize_t written = ::write(pipeEnds[1], &byte, 1);
    // Said at once, from here: the run may be inside a wait for a scale's reply.
    written = ::write(STDERR_FILENO, stopping.constData(), size_t(stopping.size()));
    errno = savedErrno;
}

}  // namespace

void Install() {
    if (pipeEnds[0] >= 0)
        return;
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    stopping = StopNotice() + '\n';
    struct sigaction action {};
    action.sa_handler = Handle;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a prompt waiting on the terminal returns, and the run can stop.
    action.sa_flags = 0;
    for (const int signal : Handled)
        ::sigaction(signal, &action, nullptr);
}

int Received() {
    return received.load();
}

void OnStop(std::function<void(int)> stop) {
    if (pipeEnds[0] < 0)
        return;
    // Lives as long as the process: the handler's pipe does too.
    static std::unique_ptr<QSocketNotifier> notifier;
    notifier = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [stop] {
        char bytes[16];
        while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
        }
        stop(received.load());
    });
    if (received.load() != 0)
        stop(received.load());
}

bool WaitForInput(int fd) {
    for (;;) {
        if (received.load() != 0)
            return false;
        pollfd watched[2] = {{fd, POLLIN, 0}, {pipeEnds[0], POLLIN, 0}};
        const int ready = ::poll(watched, pipeEnds[0] >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno != EINTR)
            return true;  // let the read itself tell what is wrong
        if (received.load() != 0)
            return false;
        if (ready > 0 && (watched[0].revents & (POLLIN | POLLHUP | POLLERR)))
            return true;
    }
}

const char* Name(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

}  // namespace tarvonix::StopSignals
