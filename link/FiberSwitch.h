#pragma once

#include <cstddef>

namespace tarvonix::FiberSwitch {

// A place that execution can leave and come back to: a thread's own, or one with a stack of its
// own. Opaque; each system has its own form.
struct Context;

// The calling thread's own context, made able to switch; once per thread, before any switch.
Context* ThreadContext();
// Gives the thread back its ordinary form, after the last switch back to it.
void ReleaseThreadContext(Context* thread);
// A context that starts `entry(argument)` on a stack of its own at the first switch to it.
// `entry` never returns: it ends by switching away for the last time.
Context* NewContext(std::size_t stackBytes, void (*entry)(void*), void* argument);
void DeleteContext(Context* context);
// Leaves `from` (the running one) for `to`. `last`: `from` will never run again.
void Switch(Context* from, Context* to, bool last = false);

// Whether links to scales may wait in fibers here. Not on Windows: there a loop of them once did
// not end under Wine, for a reason not yet found, so scales keep a thread each as before.
bool ServesLinks();

}  // namespace tarvonix::FiberSwitch
