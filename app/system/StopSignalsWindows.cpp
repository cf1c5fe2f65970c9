// A console's stop events as Windows sends them: Ctrl-C and Ctrl-Break are SIGINT, a closed
// console window is SIGHUP, a log-off or a shut-down SIGTERM, so that the run and its result file
// name them as on every system. The handler runs on a thread of its own, which Windows makes for
// it.
#include "app/system/StopSignals.h"

#include <io.h>
#include <windows.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <mutex>

namespace tarvonix::StopSignals {
namespace {

// The numbers the POSIX build has for them; MinGW's headers lack SIGHUP.
constexpr int Hangup = 1;
constexpr int Interrupt = 2;
constexpr int Terminate = 15;

std::atomic<int> received{0};
std::atomic<bool> installed{false};
// What a stop says, made in the user's language before any event can come.
QByteArray stopping;
std::mutex stopMutex;
std::function<void(int)> onStop;  // guarded by stopMutex

void CallStop() {
    std::function<void(int)> stop;
    {
        const std::lock_guard<std::mutex> lock(stopMutex);
        stop = onStop;
    }
    if (stop)
        stop(received.load());
}

BOOL WINAPI Handle(DWORD event) {
    int signal = Interrupt;
    if (event == CTRL_CLOSE_EVENT)
        signal = Hangup;
    else if (event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        signal = Terminate;
    int none = 0;
    if (!received.compare_exchange_strong(none, signal))
        return FALSE;  // asked twice: the default handler ends the process
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), stopping.constData(), DWORD(stopping.size()),
                &written, nullptr);
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &CallStop, Qt::QueuedConnection);
    // Windows ends the process as soon as this returns from a close, a log-off or a shut-down:
    // the run gets the time Windows allows to finish its step and write its result.
    if (signal != Interrupt)
        ::Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void Install() {
    if (installed.exchange(true))
        return;
    stopping = StopNotice() + "\r\n";
    ::SetConsoleCtrlHandler(Handle, TRUE);
}

int Received() {
    return received.load();
}

void OnStop(std::function<void(int)> stop) {
    {
        const std::lock_guard<std::mutex> lock(stopMutex);
        onStop = stop;
    }
    if (received.load() != 0)
        stop(received.load());
}

bool WaitForInput(int fd) {
    const HANDLE input = HANDLE(::_get_osfhandle(fd));
    const DWORD type = ::GetFileType(input);
    for (;;) {
        if (received.load() != 0)
            return false;
        if (type == FILE_TYPE_PIPE) {
            DWORD available = 0;
            // A closed pipe fails here: the read then meets its end.
            if (!::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) || available > 0)
                return true;
            ::Sleep(50);
        } else if (type == FILE_TYPE_CHAR) {
            // A console: signalled when input waits (a key or a line).
            if (::WaitForSingleObject(input, 100) != WAIT_TIMEOUT)
                return received.load() == 0;
        } else {
            return true;  // a file never waits
        }
    }
}

const char* Name(int signal) {
    switch (signal) {
        case Terminate:
            return "SIGTERM";
        case Interrupt:
            return "SIGINT";
        case Hangup:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

}  // namespace tarvonix::StopSignals
