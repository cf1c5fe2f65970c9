/*
 * Runs several functions on one thread, each on a stack of its own, switching only where one
 * suspends or ends. Add queues a fiber, Run resumes the queued ones in turn, and Suspend hands
 * control back to Run until Wake or a passed time bound queues the fiber again. With none
 * runnable, Run waits in a Qt event loop, whose handlers may call Wake. The queue and the states
 * have no lock, so while Run is going on they may be touched from its thread only.
 */
#include "link/FiberLoop.h"

#include "link/FiberSwitch.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace tarvonix {
namespace {

// Reserved, not taken: only the pages a fiber's stack reaches cost memory.
constexpr std::size_t StackBytes = 2 * 1024 * 1024;

thread_local FiberLoop* RunningLoop = nullptr;
std::atomic_int LocalKeys{0};

}  // namespace

struct FiberLoop::Fiber {
    enum class State { Runnable, Waiting, Ended };

    FiberLoop* loop = nullptr;
    std::function<void()> work;
    FiberSwitch::Context* context = nullptr;
    State state = State::Runnable;
    // Meaningful only while Waiting; Suspend sets it anew each time.
    QDeadlineTimer bound;
    std::vector<std::shared_ptr<void>> locals;
};

FiberLoop::FiberLoop() = default;

// Resume nulls the context of an ended fiber, so only fibers that never ended are left to delete
// here.
FiberLoop::~FiberLoop() {
    for (const std::unique_ptr<Fiber>& fiber : fibers_) {
        if (fiber->context != nullptr)
            FiberSwitch::DeleteContext(fiber->context);
    }
}

void FiberLoop::Add(std::function<void()> work) {
    auto fiber = std::make_unique<Fiber>();
    fiber->loop = this;
    fiber->work = std::move(work);
    fiber->context = FiberSwitch::NewContext(StackBytes, &FiberLoop::Enter, fiber.get());
    runnable_.push_back(fiber.get());
    fibers_.push_back(std::move(fiber));
}

FiberLoop* FiberLoop::Current() {
    return RunningLoop;
}

FiberLoop::Fiber* FiberLoop::CurrentFiber() {
    return RunningLoop != nullptr ? RunningLoop->running_ : nullptr;
}

// Runs on the fiber's own stack, so an exception is caught here and kept for Run to rethrow; only
// the first is kept.
void FiberLoop::Enter(void* argument) {
    auto* fiber = static_cast<Fiber*>(argument);
    try {
        fiber->work();
    } catch (...) {
        if (!fiber->loop->error_)
            fiber->loop->error_ = std::current_exception();
    }
    // The work and the locals are released while the fiber is still current, so their destructors
    // can still find it; Resume deletes the context once control is back on the thread's stack.
    fiber->work = nullptr;
    fiber->locals.clear();
    fiber->state = Fiber::State::Ended;
    FiberSwitch::Switch(fiber->context, fiber->loop->thread_, true);
}

void FiberLoop::Resume(Fiber* fiber) {
    running_ = fiber;
    FiberSwitch::Switch(thread_, fiber->context);
    running_ = nullptr;
    if (fiber->state == Fiber::State::Ended) {
        FiberSwitch::DeleteContext(fiber->context);
        fiber->context = nullptr;
    }
}

// Must be called from inside a fiber. It returns after a Wake or once the bound passes without
// saying which, so callers check their own condition again.
void FiberLoop::Suspend(QDeadlineTimer bound) {
    Fiber* fiber = running_;
    fiber->state = Fiber::State::Waiting;
    fiber->bound = bound;
    FiberSwitch::Switch(fiber->context, thread_);
}

// The state check keeps a fiber from being queued twice when several events wake it.
void FiberLoop::Wake(Fiber* fiber) {
    if (fiber == nullptr || fiber->state != Fiber::State::Waiting)
        return;
    fiber->state = Fiber::State::Runnable;
    runnable_.push_back(fiber);
}

void FiberLoop::Run() {
    FiberLoop* const outer = RunningLoop;
    RunningLoop = this;
    thread_ = FiberSwitch::ThreadContext();
    QEventLoop events;  // gives this thread the dispatcher that the sockets' notifiers need
    QTimer alarm;       // wakes the wait below when the first bound passes
    alarm.setSingleShot(true);
    alarm.setTimerType(Qt::PreciseTimer);
    qint64 armedFor = -1;
    for (;;) {
        while (!runnable_.empty()) {
            // Swapped out first, since a resumed fiber may wake others and so grow runnable_
            // during the loop; those run in the next pass.
            std::vector<Fiber*> now;
            now.swap(runnable_);
            for (Fiber* fiber : now) {
                if (fiber->state == Fiber::State::Runnable)
                    Resume(fiber);
            }
        }
        // Fibers whose time ran out go on; the earliest bound of the rest sets the alarm.
        const qint64 nowNs = QDeadlineTimer::current().deadlineNSecs();
        qint64 earliest = -1;
        bool live = false;
        for (const std::unique_ptr<Fiber>& fiber : fibers_) {
            if (fiber->state != Fiber::State::Waiting)
                continue;
            live = true;
            if (fiber->bound.isForever())
                continue;
            const qint64 due = fiber->bound.deadlineNSecs();
            if (due <= nowNs)
                Wake(fiber.get());
            else if (earliest < 0 || due < earliest)
                earliest = due;
        }
        if (!runnable_.empty())
            continue;
        if (!live)
            break;
        // With 2,500,000 ns left the alarm is set to 3 ms.
        if (earliest >= 0 && earliest != armedFor) {
            // Rounded up, so that the alarm never comes before the bound it stands for.
            alarm.start(int(std::min<qint64>((earliest - nowNs + 999999) / 1000000, 1 << 30)));
            armedFor = earliest;
        }
        // Returns at once when something came while the fibers ran.
        events.processEvents(QEventLoop::WaitForMoreEvents);
        // A spent alarm is forgotten, so a bound still ahead, such as one beyond the 1 << 30 ms
        // cap, is armed again.
        if (!alarm.isActive())
            armedFor = -1;
    }
    FiberSwitch::ReleaseThreadContext(thread_);
    thread_ = nullptr;
    fibers_.clear();
    RunningLoop = outer;
    if (error_)
        std::rethrow_exception(std::exchange(error_, nullptr));
}

void PauseHere(int milliseconds) {
    FiberLoop* const loop = FiberLoop::Current();
    if (loop == nullptr || FiberLoop::CurrentFiber() == nullptr) {
        QThread::msleep(ulong(std::max(0, milliseconds)));
        return;
    }
    // A Wake may end Suspend early, so the fiber suspends again until the full time is over.
    const QDeadlineTimer until(std::max(0, milliseconds), Qt::PreciseTimer);
    while (!until.hasExpired())
        loop->Suspend(until);
}

int NewFiberLocalKey() {
    return LocalKeys.fetch_add(1);
}

// Null outside a fiber. A later call with a higher key may resize the vector, so the pointer must
// not be kept across calls.
std::shared_ptr<void>* FiberLocalSlot(int key) {
    FiberLoop::Fiber* const fiber = FiberLoop::CurrentFiber();
    if (fiber == nullptr)
        return nullptr;
    if (fiber->locals.size() <= size_t(key))
        fiber->locals.resize(size_t(key) + 1);
    return &fiber->locals[size_t(key)];
}

}  // namespace tarvonix
