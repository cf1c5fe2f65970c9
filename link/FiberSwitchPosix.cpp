#include "link/FiberSwitch.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <new>

// The sanitizers must be told of every switch of stacks; GCC and Clang say differently that
// they are on.
#if defined(__SANITIZE_ADDRESS__)
#define TARVONIX_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVONIX_ASAN_FIBERS 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define TARVONIX_TSAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TARVONIX_TSAN_FIBERS 1
#endif
#endif
#if defined(TARVONIX_ASAN_FIBERS)
#include <sanitizer/common_interface_defs.h>
#endif
#if defined(TARVONIX_TSAN_FIBERS)
#include <sanitizer/tsan_interface.h>
#endif

namespace tarvonix::FiberSwitch {

struct Context {
    ucontext_t state{};
    void* mapping = nullptr;  // the stack with its guard page; none for a thread's own
    std::size_t mappingBytes = 0;
    const void* stackBottom = nullptr;  // what the sanitizers need to know of the stack
    std::size_t stackBytes = 0;
    void (*entry)(void*) = nullptr;
    void* argument = nullptr;
    Context* thread = nullptr;  // the thread's own context, that switched here first
#if defined(TARVONIX_TSAN_FIBERS)
    void* tsanFiber = nullptr;
#endif
};

namespace {

// makecontext passes only ints; the context being started is handed over here instead.
thread_local Context* Starting = nullptr;

// Fills `state` for makecontext, which replaces where it would resume: getcontext never returns
// twice here, and kept apart it does not make the compiler guard every local of the caller.
[[gnu::noinline]] void Prepare(ucontext_t* state) {
    getcontext(state);
}

void Begin() {
    Context* self = Starting;
#if defined(TARVONIX_ASAN_FIBERS)
    // Learns the bounds of the stack we came from: the thread's, which switches back there.
    __sanitizer_finish_switch_fiber(nullptr, &self->thread->stackBottom, &self->thread->stackBytes);
#endif
    self->entry(self->argument);
}

}  // namespace

Context* ThreadContext() {
    auto* context = new Context;
#if defined(TARVONIX_TSAN_FIBERS)
    context->tsanFiber = __tsan_get_current_fiber();
#endif
    return context;
}

void ReleaseThreadContext(Context* thread) {
    delete thread;
}

Context* NewContext(std::size_t stackBytes, void (*entry)(void*), void* argument) {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    stackBytes = (stackBytes + page - 1) / page * page;
    // Pages are taken only as the stack grows into them; the lowest one stops an overflow.
    void* mapping = mmap(nullptr, stackBytes + page, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED)
        throw std::bad_alloc();
    mprotect(mapping, page, PROT_NONE);
    auto* context = new Context;
    context->mapping = mapping;
    context->mappingBytes = stackBytes + page;
    context->stackBottom = static_cast<char*>(mapping) + page;
    context->stackBytes = stackBytes;
    context->entry = entry;
    context->argument = argument;
    Prepare(&context->state);
    context->state.uc_stack.ss_sp = const_cast<void*>(context->stackBottom);
    context->state.uc_stack.ss_size = stackBytes;
    context->state.uc_link = nullptr;
    makecontext(&context->state, Begin, 0);
#if defined(TARVONIX_TSAN_FIBERS)
    context->tsanFiber = __tsan_create_fiber(0);
#endif
    return context;
}

void DeleteContext(Context* context) {
#if defined(TARVONIX_TSAN_FIBERS)
    __tsan_destroy_fiber(context->tsanFiber);
#endif
    munmap(context->mapping, context->mappingBytes);
    delete context;
}

void Switch(Context* from, Context* to, bool last) {
    if (to->mapping != nullptr && to->thread == nullptr) {
        to->thread = from;
        Starting = to;
    }
#if defined(TARVONIX_ASAN_FIBERS)
    void* fakeStack = nullptr;
    __sanitizer_start_switch_fiber(last ? nullptr : &fakeStack, to->stackBottom, to->stackBytes);
#else
    (void)last;
#endif
#if defined(TARVONIX_TSAN_FIBERS)
    __tsan_switch_to_fiber(to->tsanFiber, 0);
#endif
    swapcontext(&from->state, &to->state);
#if defined(TARVONIX_ASAN_FIBERS)
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
}

bool ServesLinks() {
    return true;
}

}  // namespace tarvonix::FiberSwitch
