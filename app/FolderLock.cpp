#include "app/FolderLock.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <cstring>
#include <limits>

namespace tarvonix {
namespace {

// A lock file as QLockFile writes it is a few lines; more than this is not one.
constexpr qsizetype MaxLockBytes = 64 * 1024;
// QLockFile creates the file empty and writes it right after: an empty one this young may be
// one being written. One left by a power cut is older than the restart that followed.
constexpr time_t FreshSeconds = 5;

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes a descriptor on every way out.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int d) : fd(d) {}
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

// Opens the lock file without following a link, nor waiting on a FIFO in its place.
int OpenLock(const QByteArray& path) {
    return ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

// Up to MaxLockBytes + 1 bytes of `fd` from its start; false, with errno, when a read fails.
bool ReadAll(int fd, QByteArray& bytes) {
    bytes.clear();
    char buffer[4096];
    while (bytes.size() <= MaxLockBytes) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, off_t(bytes.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    return true;
}

struct Seen {
    enum State { Absent, Bytes, Unusable } state = Absent;
    QByteArray bytes;
    QString why;  // Unusable: what is wrong with it
};

Seen ReadLock(const QByteArray& path) {
    Seen seen;
    const Descriptor file(OpenLock(path));
    struct stat status {};
    if (file.fd < 0) {
        if (errno == ENOENT)
            return seen;
        seen.state = Seen::Unusable;
        seen.why = errno == ELOOP
                       ? QCoreApplication::translate("FolderLock", "it is a symbolic link")
                       : SystemError(errno);
        return seen;
    }
    if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        seen.state = Seen::Unusable;
        seen.why = QCoreApplication::translate("FolderLock", "it is not a regular file");
        return seen;
    }
    if (!ReadAll(file.fd, seen.bytes)) {
        seen.state = Seen::Unusable;
        seen.why = SystemError(errno);
        return seen;
    }
    seen.state = Seen::Bytes;
    return seen;
}

// The name of the program that runs as `pid`; empty when it cannot be read (the process is gone,
// or belongs to another user or namespace).
QString ProgramOf(qint64 pid) {
    char target[4096];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    if (n <= 0)
        return {};
    QByteArray path(target, qsizetype(n));
    if (path.endsWith(" (deleted)"))  // replaced while it runs, as by an upgrade
        path.chop(10);
    return QFileInfo(QFile::decodeName(path)).fileName();
}

// A process that has ended, its exit status not yet taken by its parent: its number still
// answers kill(), but its files, its lock included, are closed.
bool Ended(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.read(4096);
    const qsizetype name = line.lastIndexOf(')');  // the name may hold anything, ")" too
    const QByteArray state = name < 0 ? QByteArray() : line.mid(name + 1).trimmed().left(1);
    return state == "Z" || state == "X";
}

// What a lock file's content says of it.
struct Judgement {
    bool stale = false;
    QString what;       // stale: what was taken over, for the log
    QString holder;     // "process 1234 (tarvonix) on shop", or "an unknown process"
    QString otherHost;  // kept because another computer holds it: its name
};

// QLockFile's lines: process id, program name, host name, host id, boot id.
Judgement Judge(const QByteArray& bytes) {
    Judgement judgement;
    judgement.holder = QCoreApplication::translate("FolderLock", "an unknown process");
    if (bytes.isEmpty()) {
        judgement.stale = true;
        judgement.what = QStringLiteral("empty");
        return judgement;
    }
    const QList<QByteArray> lines = bytes.left(MaxLockBytes).split('\n');
    bool number = false;
    const qint64 pid = lines[0].toLongLong(&number);
    // A content cut before the end of its first line is not one to trust either.
    if (!number || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || lines.size() < 2) {
        judgement.stale = true;
        judgement.what = QStringLiteral("unreadable");
        return judgement;
    }
    const auto line = [&lines](int i) { return i < lines.size() ? lines[i] : QByteArray(); };
    const QString program = QString::fromUtf8(line(1));
    const QString host = QString::fromUtf8(line(2));
    const QByteArray hostId = line(3);
    const QByteArray bootId = line(4);

    judgement.holder = QCoreApplication::translate("FolderLock", "process %1").arg(pid);
    if (!program.isEmpty())
        judgement.holder += QStringLiteral(" (%1)").arg(program);
    if (!host.isEmpty())
        judgement.holder += QCoreApplication::translate("FolderLock", " on %1").arg(host);

    // As QLockFile tells hosts apart: by the host id when both have one, else by name.
    bool sameHost = host.isEmpty() || host == QSysInfo::machineHostName();
    const QByteArray ourHostId = QSysInfo::machineUniqueId();
    if (!hostId.isEmpty() && !ourHostId.isEmpty())
        sameHost = hostId == ourHostId;
    if (!sameHost) {
        // Whether that process lives cannot be known from here.
        judgement.otherHost =
            host.isEmpty() ? QCoreApplication::translate("FolderLock", "the computer of id %1")
                                 .arg(QString::fromLatin1(hostId))
                           : host;
        return judgement;
    }
    const QString dead = QStringLiteral("of dead process %1").arg(pid);
    if (!bootId.isEmpty() && bootId != QSysInfo::bootUniqueId()) {
        judgement.stale = true;
        judgement.what = dead + QStringLiteral(" (from before a restart)");
        return judgement;
    }
    if ((::kill(pid_t(pid), 0) != 0 && errno == ESRCH) || Ended(pid)) {
        judgement.stale = true;
        judgement.what = dead;
        return judgement;
    }
    // The number came to another program. A name that cannot be read proves nothing.
    const QString running = ProgramOf(pid);
    if (!running.isEmpty() && !program.isEmpty() && running != QFileInfo(program).fileName()) {
        judgement.stale = true;
        judgement.what = dead + QStringLiteral(" (its number is now %1's)").arg(running);
    }
    return judgement;
}

enum class Removal { Removed, Held, Changed, Fresh, Failed };

// Removes the lock file only while it is the very file that was judged, with the content that
// was judged, and no process holds it: a live QLockFile keeps an exclusive flock on its file
// from the moment it is made, and every remover (QLockFile's own included) takes that flock
// before it unlinks.
Removal RemoveIfUnchanged(const QByteArray& path, const QByteArray& judged, int* error) {
    const Descriptor file(OpenLock(path));
    if (file.fd < 0) {
        *error = errno;
        return errno == ENOENT ? Removal::Changed : Removal::Failed;
    }
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) {
        *error = errno;
        return errno == EWOULDBLOCK ? Removal::Held : Removal::Failed;
    }
    struct stat opened {};
    QByteArray now;
    if (::fstat(file.fd, &opened) != 0 || !ReadAll(file.fd, now)) {
        *error = errno;
        return Removal::Failed;
    }
    if (now != judged)
        return Removal::Changed;
    if (now.isEmpty()) {
        const time_t age = ::time(nullptr) - opened.st_mtim.tv_sec;
        if (age < FreshSeconds && age > -FreshSeconds)
            return Removal::Fresh;
    }
    struct stat named {};
    if (::lstat(path.constData(), &named) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino)
        return Removal::Changed;  // removed, and maybe made anew, since it was opened
    if (::unlink(path.constData()) != 0) {
        *error = errno;
        return errno == ENOENT ? Removal::Changed : Removal::Failed;
    }
    return Removal::Removed;
}

}  // namespace

FolderLock::FolderLock(const QString& folder, const QString& shown)
    : folder_(shown.isEmpty() ? folder : shown),
      path_(QDir(folder).filePath(QLatin1String(FolderLockName))),
      lock_(path_) {
    // A run may last hours (a large sales file over a serial line), so age never makes the lock
    // stale; Take judges what else does.
    lock_.setStaleLockTime(0);
}

bool FolderLock::Take() {
    const QByteArray path = QFile::encodeName(path_);
    const QString shownPath = QDir(folder_).filePath(QLatin1String(FolderLockName));
    const auto cannot = [this, &shownPath](const QString& why) {
        refusal_ = QCoreApplication::translate(
                       "FolderLock", "the working folder \"%1\" cannot be locked: \"%2\": %3")
                       .arg(folder_, shownPath, why);
        return false;
    };
    const auto inUse = [this](const QString& holder) {
        refusal_ = QCoreApplication::translate(
                       "FolderLock",
                       "the working folder \"%1\" is in use by another run: %2. Start again when "
                       "it has ended, or give another folder with --dir DIR")
                       .arg(folder_, holder);
        return false;
    };
    // Long enough for a fresh empty file to come of age; a holder that keeps an unwritten
    // file for a second is taken as alive.
    const QDeadlineTimer deadline(2 * FreshSeconds * 1000);
    int heldTurns = 0;
    for (;;) {
        QString holder = QCoreApplication::translate("FolderLock", "an unknown process");
        const Seen seen = ReadLock(path);
        if (seen.state == Seen::Unusable)
            return cannot(seen.why);
        if (seen.state == Seen::Bytes) {
            const Judgement judgement = Judge(seen.bytes);
            holder = judgement.holder;
            if (!judgement.otherHost.isEmpty()) {
                refusal_ =
                    QCoreApplication::translate(
                        "FolderLock",
                        "the working folder \"%1\" is in use by another run on another "
                        "computer: %2. The lock is the file \"%3\": if %4 runs no tarvonix, "
                        "remove that file and start again; or give another folder with --dir DIR")
                        .arg(folder_, judgement.holder, shownPath, judgement.otherHost);
                return false;
            }
            if (!judgement.stale)
                return inUse(holder);
            int error = 0;
            switch (RemoveIfUnchanged(path, seen.bytes, &error)) {
                case Removal::Removed:
                    takenOver_ = QStringLiteral("Stale Lock Taken Over: ") + judgement.what;
                    break;
                case Removal::Failed:
                    return cannot(SystemError(error));
                case Removal::Held:
                    if (++heldTurns > 20 || deadline.hasExpired())
                        return inUse(holder);
                    QThread::msleep(50);
                    continue;
                case Removal::Changed:
                case Removal::Fresh:
                    if (deadline.hasExpired())
                        return inUse(holder);
                    QThread::msleep(50);
                    continue;
            }
        }
        if (lock_.tryLock(0))
            return true;
        if (lock_.error() != QLockFile::LockFailedError)
            return cannot(lock_.error() == QLockFile::PermissionError
                              ? QCoreApplication::translate("FolderLock", "permission denied")
                              : QCoreApplication::translate("FolderLock", "it cannot be made"));
        // Another run made it in between: judge its lock.
        if (deadline.hasExpired())
            return inUse(holder);
    }
}

}  // namespace tarvonix
