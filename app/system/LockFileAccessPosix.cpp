// The lock file and its process as a POSIX system tells them: flock, /proc, kill.
#include "app/system/LockFileAccess.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "data/FileIO.h"

namespace tarvonix::LockFileAccess {
namespace {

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

}  // namespace

Seen Read(const QString& lockPath) {
    const QByteArray path = QFile::encodeName(lockPath);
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

// A namespace's process reads as absent here, so its name is empty too.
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

bool ProcessEnded(qint64 pid) {
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    // A process that has ended, its exit status not yet taken by its parent: its number still
    // answers kill(), but its files, its lock included, are closed.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.read(4096);
    const qsizetype name = line.lastIndexOf(')');  // the name may hold anything, ")" too
    const QByteArray state = name < 0 ? QByteArray() : line.mid(name + 1).trimmed().left(1);
    return state == "Z" || state == "X";
}

// A live run keeps an exclusive flock on its lock file from the moment it is made (QLockFile, which
// earlier versions used, did the same), and every remover takes that flock before it unlinks.
Removal RemoveIfUnchanged(const QString& lockPath, const QByteArray& judged, QString* why) {
    const QByteArray path = QFile::encodeName(lockPath);
    const Descriptor file(OpenLock(path));
    if (file.fd < 0) {
        *why = SystemError(errno);
        return errno == ENOENT ? Removal::Changed : Removal::Failed;
    }
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) {
        *why = SystemError(errno);
        return errno == EWOULDBLOCK ? Removal::Held : Removal::Failed;
    }
    struct stat opened {};
    QByteArray now;
    if (::fstat(file.fd, &opened) != 0 || !ReadAll(file.fd, now)) {
        *why = SystemError(errno);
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
        *why = SystemError(errno);
        return errno == ENOENT ? Removal::Changed : Removal::Failed;
    }
    return Removal::Removed;
}

Creation CreateHeld(const QString& lockPath, const QByteArray& content, Held* held, QString* why) {
    const QByteArray path = QFile::encodeName(lockPath);
    const int fd =
        ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return Creation::Exists;
        *why = SystemError(errno);
        return Creation::Failed;
    }
    // Waited for: a remover that opened the new file holds it for a moment, finds it empty and
    // young, and lets it go. A file system without flock leaves the file itself as the lock.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (const int error = WriteAll(fd, content.constData(), size_t(content.size()))) {
        *why = SystemError(error);
        // Ours, made above and held: a part of a lock is no lock. Its close says nothing more.
        ::unlink(path.constData());
        ::close(fd);
        return Creation::Failed;
    }
    // Unchecked: a lock that a power cut empties is taken over once old; nothing is lost.
    static_cast<void>(::fdatasync(fd));
    *held = fd;
    return Creation::Made;
}

void ReleaseHeld(const QString& lockPath, Held held) {
    const QByteArray path = QFile::encodeName(lockPath);
    const int fd = int(held);
    struct stat own {};
    struct stat named {};
    // Only the very file: nobody else removes it while it is held, but a person may.
    if (::fstat(fd, &own) == 0 && ::lstat(path.constData(), &named) == 0 &&
        own.st_dev == named.st_dev && own.st_ino == named.st_ino)
        ::unlink(path.constData());
    ::close(fd);
}

}  // namespace tarvonix::LockFileAccess
