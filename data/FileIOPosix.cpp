// The files as a POSIX system keeps them: descriptors, fsync, rename, and no link followed.
#include "data/FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/RunError.h"
#include "data/WorkingFiles.h"

namespace tarvonix {

Wording SystemReason(int error) {
    const char* english = strerrordesc_np(error);
    return Wording(english ? QString::fromUtf8(english) : QString::number(error),
                   QString::fromLocal8Bit(std::strerror(error)));
}

namespace {

// Puts the renames done in `folder` on the disk, so that a power cut leaves the new names, not the
// old ones back. A failure names `path` and `what` happened to it. The folder is only read, so
// its close has nothing to report.
void SyncFolder(const QString& folder, const QString& path, const char* what) {
    const int folderFd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    const int synced = ::fsync(folderFd);
    const int error = errno;
    ::close(folderFd);
    // Some file systems cannot sync a folder at all; they say EINVAL.
    if (synced != 0 && error != EINVAL)
        ThrowSystemError(error, path, what);
}

}  // namespace

void CheckRegularFile(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode))
        throw FileError::FromText(Translated("Files", "\"%1\" is not a regular file").arg(path));
}

OutputFile::OutputFile(QString finalPath)
    : finalPath_(std::move(finalPath)),
      temporaryPath_(QFile::encodeName(finalPath_ + QLatin1String(TemporarySuffix))) {
    // A leftover of a killed run is ours to replace; O_EXCL then makes sure that what is written
    // is a new regular file, never a FIFO or a link that happens to bear the name.
    ::unlink(temporaryPath_.constData());
    fd_ = ::open(temporaryPath_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0)
        ThrowSystemError(errno, finalPath_, QT_TRANSLATE_NOOP("Files", "cannot be created"));
}

void OutputFile::Write(const void* data, size_t size) {
    if (fd_ < 0)
        Fail(EBADF, QT_TRANSLATE_NOOP("Files", "cannot be written"));
    const auto* bytes = static_cast<const char*>(data);
    // A full disk may first take part of a write; the next one then says why it took no more.
    while (size > 0) {
        const ssize_t written = ::write(fd_, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno, QT_TRANSLATE_NOOP("Files", "cannot be written"));
        }
        bytes += written;
        size -= size_t(written);
    }
}

void OutputFile::Commit() {
    if (fd_ < 0)
        Fail(EBADF, QT_TRANSLATE_NOOP("Files", "cannot be written"));
    if (::fsync(fd_) != 0)
        Fail(errno, QT_TRANSLATE_NOOP("Files", "cannot be written"));
    // close(2) is where some file systems report a failed write; the descriptor is gone
    // whatever it returns.
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 && errno != EINTR)
        Fail(errno, QT_TRANSLATE_NOOP("Files", "cannot be closed"));
    // rename(2) replaces the final name in one step, so it is never absent or partial meanwhile.
    if (::rename(temporaryPath_.constData(), QFile::encodeName(finalPath_).constData()) != 0)
        Fail(errno, QT_TRANSLATE_NOOP("Files", "cannot be put in place"));
    committed_ = true;
    // The rename itself reaches the disk with the folder: what a power cut leaves is then the
    // new file, not the old name back.
    SyncFolder(QFileInfo(finalPath_).absolutePath(), finalPath_,
               QT_TRANSLATE_NOOP("Files", "cannot be put in place"));
}

void MoveFilesInto(const QString& fromFolder, const QString& toFolder) {
    QDir from(fromFolder);
    for (const QString& name :
         from.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QString target = WorkingFilePath(toFolder, name);
        if (::rename(QFile::encodeName(from.filePath(name)).constData(),
                     QFile::encodeName(target).constData()) != 0)
            ThrowSystemError(errno, target, QT_TRANSLATE_NOOP("Files", "cannot be put in place"));
    }
    SyncFolder(toFolder, toFolder, QT_TRANSLATE_NOOP("Files", "cannot be synced"));
    // Emptied by now; a folder that stays is removed with the leftovers of the next run.
    from.removeRecursively();
}

void OutputFile::Discard() {
    if (committed_)
        return;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    ::unlink(temporaryPath_.constData());
}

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

QString MoveFilesIntoNewFolder(const QString& folder,
                               const QStringList& names,
                               const QString& into) {
    const QFileInfo target(into);
    const QString parent = target.absolutePath();
    // A link in the place of a folder (ELOOP, or ENOTDIR for one to a file) is refused.
    const auto openFolder = [](int at, const QString& path, const QByteArray& name) {
        const int fd =
            ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            ThrowSystemError(errno, path,
                             QT_TRANSLATE_NOOP("Files", "cannot be opened as a folder"));
        return fd;
    };
    const QByteArray parentName = QFile::encodeName(QDir::cleanPath(parent));
    if (::mkdir(parentName.constData(), 0777) != 0 && errno != EEXIST)
        ThrowSystemError(errno, parent, QT_TRANSLATE_NOOP("Files", "cannot be created"));
    const int parentFd = openFolder(AT_FDCWD, parent, parentName);
    const auto closeParent = qScopeGuard([&] { ::close(parentFd); });
    QString made = into;
    for (int n = 2;
         ::mkdirat(parentFd, QFile::encodeName(QFileInfo(made).fileName()).constData(), 0777) != 0;
         ++n) {
        if (errno != EEXIST)
            ThrowSystemError(errno, made, QT_TRANSLATE_NOOP("Files", "cannot be created"));
        made = into + QStringLiteral("-%1").arg(n);
    }
    const int intoFd = openFolder(parentFd, made, QFile::encodeName(QFileInfo(made).fileName()));
    const auto closeInto = qScopeGuard([&] { ::close(intoFd); });
    const QDir from(folder);
    for (const QString& name : names) {
        const QByteArray source = QFile::encodeName(from.filePath(name));
        const QByteArray moved = QFile::encodeName(name);
        // Never over a file of that name: the new folder holds only what this call put there.
        int renamed =
            ::renameat2(AT_FDCWD, source.constData(), intoFd, moved.constData(), RENAME_NOREPLACE);
        if (renamed != 0 && errno == EINVAL)
            renamed = ::renameat(AT_FDCWD, source.constData(), intoFd, moved.constData());
        if (renamed != 0)
            ThrowSystemError(errno, from.filePath(name),
                             QT_TRANSLATE_NOOP("Files", "cannot be moved"));
    }
    if (::fsync(intoFd) != 0 && errno != EINVAL)
        ThrowSystemError(errno, made, QT_TRANSLATE_NOOP("Files", "cannot be synced"));
    SyncFolder(folder, folder, QT_TRANSLATE_NOOP("Files", "cannot be synced"));
    return made;
}


}  // namespace tarvonix
