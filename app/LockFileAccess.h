#pragma once

#include <QByteArray>
#include <QString>

// What the folder lock needs of the system, once per system (LockFileAccessPosix.cpp,
// LockFileAccessWindows.cpp): reading a lock file without following a link, removing it only
// while no process holds it (which alone decides), and, for the log, whether the process it names
// lives.
namespace tarvonix::LockFileAccess {

// A lock file as QLockFile writes it is a few lines; more than this is not one.
inline constexpr qsizetype MaxLockBytes = 64 * 1024;
// QLockFile creates the file empty and writes it right after: an empty one this young may be
// one being written. One left by a power cut is older than the restart that followed.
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

// True when process `pid` of this computer has ended or never was; false while it runs, and when
// that cannot be known.
bool ProcessEnded(qint64 pid);

// The file name of the program that runs as `pid`; empty when it cannot be read (the process is
// gone, or belongs to another user).
QString ProgramOf(qint64 pid);

}  // namespace tarvonix::LockFileAccess
