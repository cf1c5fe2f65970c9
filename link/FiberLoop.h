#pragma once

#include <QDeadlineTimer>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace tarvonix {

namespace FiberSwitch {
struct Context;
}

// Many scales served on one thread: each scale's work runs in a fiber of its own, written as
// blocking code, and a fiber that waits for its scale lets the others run. One thread waking for
// whichever reply came first costs far less than a thread per scale woken for each of its own.
// The links wait this way whenever they run in a fiber (FiberLoop::Current()).
class FiberLoop {
public:
    struct Fiber;

    FiberLoop();
    ~FiberLoop();
    FiberLoop(const FiberLoop&) = delete;
    FiberLoop& operator=(const FiberLoop&) = delete;

    // `work` runs in a fiber of its own once Run starts.
    void Add(std::function<void()> work);
    // Runs the fibers on the calling thread until every one has ended, handling this thread's
    // Qt events while they wait. Rethrows the first exception that left a fiber's work.
    void Run();

    // The loop whose fiber or event handler is running on this thread; nullptr elsewhere.
    static FiberLoop* Current();
    // The running fiber; nullptr outside one.
    static Fiber* CurrentFiber();
    // Leaves the running fiber until Wake(fiber) or until `bound` passes. Only from a fiber.
    void Suspend(QDeadlineTimer bound);
    // Lets a suspended fiber go on once the running code yields; nothing for any other.
    void Wake(Fiber* fiber);

private:
    static void Enter(void* fiber);
    void Resume(Fiber* fiber);

    std::vector<std::unique_ptr<Fiber>> fibers_;
    std::vector<Fiber*> runnable_;
    FiberSwitch::Context* thread_ = nullptr;
    Fiber* running_ = nullptr;
    std::exception_ptr error_;
};

// Waits `milliseconds`: in a fiber the others run meanwhile, elsewhere the thread sleeps.
void PauseHere(int milliseconds);

// The running fiber's slot for the key; nullptr outside a fiber.
std::shared_ptr<void>* FiberLocalSlot(int key);
int NewFiberLocalKey();

// Data each fiber has for itself, as a thread_local is each thread's: the fibers of one thread
// take turns and must not see one another's. Outside a fiber, the thread's own.
template <typename T>
class FiberLocal {
public:
    T& Get() {
        std::shared_ptr<void>* slot = FiberLocalSlot(key_);
        if (slot == nullptr) {
            thread_local T threadOwn{};
            return threadOwn;
        }
        if (!*slot)
            *slot = std::make_shared<T>();
        return *static_cast<T*>(slot->get());
    }

private:
    const int key_ = NewFiberLocalKey();
};

}  // namespace tarvonix
