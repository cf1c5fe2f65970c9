/*
 * Carries SIGINT and SIGTERM out of signal context through a pipe: the handler writes a byte, a
 * socket notifier wakes on the read end, and the stored callback runs from the event loop.
 */
#include "tools/sim/SignalWatcher.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace tarvonix {

namespace {

int signalPipe[2] = {-1, -1};

// Signal context allows few calls, write among them. Restoring errno hides the interruption from
// the code it hit.
void WriteToPipe(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

SignalWatcher::SignalWatcher(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {}

SignalWatcher::~SignalWatcher() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

bool SignalWatcher::Install() {
    // Non-blocking, so the drain loop ends on an empty pipe and the handler cannot hang on a full
    // one.
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        Notify();
    });
    struct sigaction action {};
    action.sa_handler = WriteToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

void SignalWatcher::Notify() {
    onSignal_();
}

}  // namespace tarvonix
