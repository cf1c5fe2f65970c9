#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace tarvonix {

// Turns SIGINT and SIGTERM (on Windows the console's stop events) into a call on the event loop,
// so the simulator ends by its normal path and removes what it made.
class SignalWatcher : public QObject {
public:
    explicit SignalWatcher(std::function<void()> onSignal, QObject* parent = nullptr);
    ~SignalWatcher() override;

    bool Install();
    // Calls the handler given at construction (from the event loop).
    void Notify();

private:
    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tarvonix
