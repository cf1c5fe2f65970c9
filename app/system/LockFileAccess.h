#pragma once

#include <QByteArray>
#include <QString>

// What the folder lock needs of the system, once per system (LockFileAccessPosix.cpp,
// LockFileAccessWindows.cpp): making and holding the run's own lock file, reading one without
// following a link, removing it only while no process holds it (which alone decides), and, for
// the log, whether the process it names lives. A held lock never grows stale with age: a run may
// last hours (a large sales file over a serial line).
namespace tarvonix::LockFileAccess {

// A lock file is a few lines; more than this is not one.
inline constexpr qsizetype MaxLockBytes = 64 * 1024;
// A lock file is made empty and written right after: an empty one this young may be one being
// written. One left by a power cut is older than the restart that followed.
inline constexpr qint64 FreshSeconds = 5;

struct Seen {
    enum State { Absent, Bytes, Unusable } state = Absent;
    QByteArray bytes;  // Bytes: up to MaxLockBytes + 1 of them
    QString why;       // Unusable: what is wrong with it
};

// The lock file at `path`, never through a link, never waiting on something that is no file.
Seen Read(const QString& path);

enum class Removal { Removed, Held, Changed, Fresh, Failed };

// Removes the lock file only while it is the very file that was judged, with the content that
// was judged (`judged`), and no process holds it. Failed: `why` tells.
Removal RemoveIfUnchanged(const QString& path, const QByteArray& judged, QString* why);

// A lock file this process holds, as the system names it: a descriptor, or a handle.
using Held = qintptr;
inline constexpr Held NotHeld = -1;

enum class Creation { Made, Exists, Failed };

// Makes the lock file `path` anew (never over an entry, never through a link), takes its
// OS-level lock before anything is in it, then writes `content` and syncs it. Exists when
// something has that name already; Failed: `why` tells.
Creation CreateHeld(const QString& path, const QByteArray& content, Held* held, QString* why);

// Removes the lock file this process holds as `held` while still holding it, so that no other
// run's new lock can be removed in its place, then lets it go.
void ReleaseHeld(const QString& path, Held held);

// True when process `pid` of this computer has ended or never was; false while it runs, and when
// that cannot be known.
bool ProcessEnded(qint64 pid);

// The file name of the program that runs as `pid`; empty when it cannot be read (the process is
// gone, or belongs to another user).
QString ProgramOf(qint64 pid);

}  // namespace tarvonix::LockFileAccess
