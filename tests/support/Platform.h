#pragma once

#include <gtest/gtest.h>

// What a test needs of the system that Windows does not have. A test that needs one of these
// starts with SKIP_ON_WINDOWS(reason), so that on Windows it is listed and says why it did not run.
namespace tarvonix::NotOnWindows {

inline constexpr char NetworkNamespace[] =
    "needs a network namespace of its own (a discovery pass must never run in the machine's own "
    "network); Windows has none";
inline constexpr char PseudoTerminal[] = "needs a pseudo-terminal; Windows has none";
inline constexpr char FileSizeLimit[] = "needs a file size limit (RLIMIT_FSIZE); Windows has none";

}  // namespace tarvonix::NotOnWindows

// What a test needs of Windows that other systems do not have.
namespace tarvonix::OnlyOnWindows {

inline constexpr char HeldOpenFile[] =
    "needs a file held open so that it cannot be renamed, replaced or removed; an open file "
    "stops none of these here";

}  // namespace tarvonix::OnlyOnWindows

#ifdef _WIN32
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << "not on Windows: " << (reason)
#define SKIP_OFF_WINDOWS(reason) static_cast<void>(0)
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#define SKIP_OFF_WINDOWS(reason) GTEST_SKIP() << "only on Windows: " << (reason)
#endif
