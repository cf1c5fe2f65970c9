#pragma once

#include <QByteArray>
#include <functional>

namespace tarvonix {

// SIGTERM, SIGINT and SIGHUP (a service manager stopping the program, Ctrl-C, a closed
// terminal) are taken as the user closing the window: the run stops at the end of its current
// step. The handler only notes the signal and writes a byte to a pipe, which the event loop
// reads; a second signal ends the process at once.
namespace StopSignals {

// Installs the handlers; once per process, before the run starts.
void Install();
// The first stop signal received, or 0.
int Received();
// Calls `stop` from the event loop when the first stop signal has come (at once when it has
// already come). Needs the application object.
void OnStop(std::function<void(int)> stop);
// Waits until `fd` can be read or a stop signal has come; true for the first. Race-free: a
// signal that came just before the call ends the wait too.
bool WaitForInput(int fd);
// What a stop says at once on standard error, in the user's language, without its line break;
// made when the handlers are installed, since a handler may not translate.
QByteArray StopNotice();
// "SIGTERM" and its kin.
const char* Name(int signal);

}  // namespace StopSignals

}  // namespace tarvonix
