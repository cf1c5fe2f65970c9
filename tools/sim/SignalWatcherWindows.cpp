// Ctrl-C, Ctrl-Break and a closed console end the simulator by its normal path, as SIGINT and
// SIGTERM do elsewhere. Windows calls the handler on a thread of its own.
#include "tools/sim/SignalWatcher.h"

#include <windows.h>
#include <QCoreApplication>
#include <QMetaObject>

namespace tarvonix {
namespace {

SignalWatcher* watcher = nullptr;

BOOL WINAPI Handle(DWORD) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] {
            if (watcher)
                watcher->Notify();
        }, Qt::QueuedConnection);
    return TRUE;
}

}  // namespace

SignalWatcher::SignalWatcher(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {}

SignalWatcher::~SignalWatcher() {
    ::SetConsoleCtrlHandler(Handle, FALSE);
    watcher = nullptr;
}

bool SignalWatcher::Install() {
    watcher = this;
    return ::SetConsoleCtrlHandler(Handle, TRUE);
}

void SignalWatcher::Notify() {
    onSignal_();
}

}  // namespace tarvonix
