#include "link/FiberSwitch.h"

#include <windows.h>

#include <new>

namespace tarvonix::FiberSwitch {

struct Context {
    void* fiber = nullptr;
    void (*entry)(void*) = nullptr;
    void* argument = nullptr;
};

namespace {

void WINAPI Begin(void* parameter) {
    auto* self = static_cast<Context*>(parameter);
    self->entry(self->argument);
}

}  // namespace

Context* ThreadContext() {
    // A loop runs on an ordinary thread, never on one that is a fiber already.
    auto* context = new Context;
    context->fiber = ConvertThreadToFiber(nullptr);
    if (context->fiber == nullptr) {
        delete context;
        throw std::bad_alloc();
    }
    return context;
}

void ReleaseThreadContext(Context* thread) {
    ConvertFiberToThread();
    delete thread;
}

Context* NewContext(std::size_t stackBytes, void (*entry)(void*), void* argument) {
    auto* context = new Context;
    context->entry = entry;
    context->argument = argument;
    // Reserved, not committed: pages are taken as the stack grows, with a guard below.
    context->fiber = CreateFiberEx(0, stackBytes, 0, Begin, context);
    if (context->fiber == nullptr) {
        delete context;
        throw std::bad_alloc();
    }
    return context;
}

void DeleteContext(Context* context) {
    DeleteFiber(context->fiber);
    delete context;
}

void Switch(Context*, Context* to, bool) {
    SwitchToFiber(to->fiber);
}

bool ServesLinks() {
    return false;
}

}  // namespace tarvonix::FiberSwitch
