// The files as a POSIX system keeps them: descriptors, fsync, rename, and no link followed.
#include "data/FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/FileSystemCalls.h"
#include "data/RunError.h"

namespace tarvonix {

Wording SystemReason(int error) {
    const char* english = strerrordesc_np(error);
    return Wording(english ? QString::fromUtf8(english) : QString::number(error),
                   QString::fromLocal8Bit(std::strerror(error)));
}

// An open file stops no rename, replace or unlink here.
bool IsFileInUse(int) {
    return false;
}

void CheckRegularFile(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode))
        throw FileError::FromText(Translated("Files", "\"%1\" is not a regular file").arg(path));
}

namespace FileSystemCalls {

int CreateNew(const QString& path, int* fd) {
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    *fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return *fd < 0 ? errno : 0;
}

int WriteSome(int fd, const char* bytes, size_t size, size_t* written) {
    for (;;) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n >= 0) {
            *written = size_t(n);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

int Sync(int fd) {
    return ::fsync(fd) == 0 ? 0 : errno;
}

// After EINTR the descriptor is closed all the same, and nothing was reported.
int Close(int fd) {
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

// rename(2) replaces the name in one step.
int Replace(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
               ? 0
               : errno;
}

// The folder is only read, so its close has nothing to report.
int SyncFolder(const QString& folder) {
    // The path may well lead through a link: this only syncs what it reaches.
    const Folder open{
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), folder};
    if (open.fd < 0)
        return 0;
    const int error = SyncFolder(open);
    CloseFolder(open);
    return error;
}

int OpenFolder(const Folder& at, const QString& name, Folder* folder) {
    folder->fd = ::openat(at.fd < 0 ? AT_FDCWD : at.fd, QFile::encodeName(name).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return folder->fd < 0 ? errno : 0;
}

// Opened only to read and to name what is in it: its close has nothing to report.
void CloseFolder(const Folder& folder) {
    if (folder.fd >= 0)
        ::close(folder.fd);
}

int MakeFolder(const Folder& at, const QString& name) {
    return ::mkdirat(at.fd < 0 ? AT_FDCWD : at.fd, QFile::encodeName(name).constData(), 0777) == 0
               ? 0
               : errno;
}

int MoveInto(const QString& from, const Folder& into, const QString& name) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(name);
    if (::renameat2(AT_FDCWD, source.constData(), into.fd, target.constData(), RENAME_NOREPLACE) ==
        0)
        return 0;
    // A file system without RENAME_NOREPLACE: the caller's new folder holds nothing to replace.
    if (errno == EINVAL &&
        ::renameat(AT_FDCWD, source.constData(), into.fd, target.constData()) == 0)
        return 0;
    return errno;
}

int SyncFolder(const Folder& folder) {
    // Some file systems cannot sync a folder at all; they say EINVAL.
    return ::fsync(folder.fd) != 0 && errno != EINVAL ? errno : 0;
}

void Remove(const QString& path) {
    ::unlink(QFile::encodeName(path).constData());
}

bool InUse(const QString&) {
    return false;
}

QString HolderOf(const QString&) {
    return {};
}

}  // namespace FileSystemCalls

bool WriteLogFile(const QString& path, QByteArrayView bytes, bool truncate) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: a FIFO without a reader refuses at once instead of holding the run.
    int fd = ::open(name.constData(),
                    O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC |
                        (truncate ? O_TRUNC : 0),
                    0666);
    struct stat status {};
    const bool regular = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (!regular) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        // Anything but a link, a FIFO or a device (a folder, a missing permission) is an error.
        if (fd < 0 && error != ELOOP && error != ENXIO) {
            errno = error;
            return false;
        }
        if (::unlink(name.constData()) != 0 && errno != ENOENT)
            return false;
        fd = ::open(name.constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
    }
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        data += written;
        left -= written;
    }
    return ::close(fd) == 0 || errno == EINTR;
}

namespace {

// Removes `name` of the folder open as `parentFd` as what it is, through descriptors only: a
// link swapped in at any moment is unlinked, never entered.
bool RemoveAt(int parentFd, const char* name) {
    if (::unlinkat(parentFd, name, 0) == 0)
        return true;
    if (errno == ENOENT)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return false;
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    std::vector<std::string> entries;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            entries.emplace_back(entry->d_name);
    }
    for (const std::string& entry : entries)
        RemoveAt(::dirfd(dir), entry.c_str());
    ::closedir(dir);
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

}  // namespace

int RenameFile(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
               ? 0
               : errno;
}

bool RemoveEntry(const QString& path) {
    const QFileInfo entry(path);
    const int parentFd = ::open(QFile::encodeName(entry.absolutePath()).constData(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return errno == ENOENT;
    const bool removed = RemoveAt(parentFd, QFile::encodeName(entry.fileName()).constData());
    ::close(parentFd);
    return removed;
}

}  // namespace tarvonix
