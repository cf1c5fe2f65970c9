// The files as Windows keeps them: binary mode always, wide-character names (a Cyrillic name has
// no ANSI form on most systems), MoveFileExW for a replacement in one step, and no reparse point
// (a symbolic link or a junction) followed.
#include "data/FileIO.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <string>

#include "data/FileSystemCalls.h"
#include "data/RunError.h"

namespace tarvonix {
namespace {

std::wstring NativeName(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// The errno value closest to a Windows error, so that every failure is told as one.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY:
        case ERROR_BAD_PATHNAME:
            return EINVAL;
        case ERROR_CANT_ACCESS_FILE:
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        default:
            return EIO;
    }
}

int LastErrno() {
    return ErrnoOf(::GetLastError());
}

DWORD AttributesOf(const QString& path) {
    return ::GetFileAttributesW(NativeName(path).c_str());
}

bool IsReparsePoint(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Removes `path` as what it is: a reparse point is removed itself, never what it points to.
bool RemoveNative(const QString& path) {
    const DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    const std::wstring name = NativeName(path);
    if (attributes & FILE_ATTRIBUTE_READONLY)
        ::SetFileAttributesW(name.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ::DeleteFileW(name.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
    if (!IsReparsePoint(attributes)) {
        const QDir folder(path);
        for (const QString& entry : folder.entryList(
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            RemoveNative(folder.filePath(entry));
    }
    return ::RemoveDirectoryW(name.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace

Wording SystemReason(int error) {
    // The C runtime of MinGW knows only English texts; the logs and the screen say the same.
    return Wording(QString::fromLocal8Bit(std::strerror(error)));
}

void CheckRegularFile(const QString& path) {
    const HANDLE file = ::CreateFileW(NativeName(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;  // opening it tells why
    BY_HANDLE_FILE_INFORMATION information {};
    const bool regular = ::GetFileType(file) == FILE_TYPE_DISK &&
                         ::GetFileInformationByHandle(file, &information) &&
                         !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    ::CloseHandle(file);
    if (!regular)
        throw FileError::FromText(Translated("Files", "\"%1\" is not a regular file").arg(path));
}

namespace FileSystemCalls {

// Binary: text mode would turn every LF into CR LF.
int CreateNew(const QString& path, int* fd) {
    RemoveNative(path);
    *fd = ::_wopen(NativeName(path).c_str(),
                   _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
    return *fd < 0 ? errno : 0;
}

int WriteSome(int fd, const char* bytes, size_t size, size_t* written) {
    const int n = ::_write(fd, bytes, unsigned(std::min<size_t>(size, 1u << 30)));
    if (n < 0)
        return errno;
    *written = size_t(n);
    return 0;
}

// _commit is FlushFileBuffers.
int Sync(int fd) {
    return ::_commit(fd) == 0 ? 0 : errno;
}

int Close(int fd) {
    return ::_close(fd) == 0 ? 0 : errno;
}

// Returns only once the move is on the disk.
int Replace(const QString& from, const QString& to) {
    return ::MoveFileExW(NativeName(from).c_str(), NativeName(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : LastErrno();
}

// MOVEFILE_WRITE_THROUGH has put the move on the disk; a folder has no sync of its own.
int SyncFolder(const QString&) {
    return 0;
}

void Remove(const QString& path) {
    ::_wunlink(NativeName(path).c_str());
}

}  // namespace FileSystemCalls

bool WriteLogFile(const QString& path, QByteArrayView bytes, bool truncate) {
    const std::wstring name = NativeName(path);
    // Appending with FILE_APPEND_DATA alone: every write goes to the end, whoever else appends.
    // Emptying needs the right to write anywhere.
    const DWORD access = truncate ? GENERIC_WRITE : FILE_APPEND_DATA | SYNCHRONIZE;
    const auto open = [&name, access](DWORD disposition) {
        return ::CreateFileW(name.c_str(), access,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                             nullptr);
    };
    HANDLE file = open(OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) {
        errno = LastErrno();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information {};
    const bool regular = ::GetFileType(file) == FILE_TYPE_DISK &&
                         ::GetFileInformationByHandle(file, &information) &&
                         !(information.dwFileAttributes &
                           (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    if (!regular) {
        ::CloseHandle(file);
        // A link in the log's place goes, never what it points to; anything else is an error.
        if (!(information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            !RemoveNative(path)) {
            errno = EISDIR;
            return false;
        }
        file = open(CREATE_NEW);
        if (file == INVALID_HANDLE_VALUE) {
            errno = LastErrno();
            return false;
        }
    }
    bool written = !truncate || ::SetEndOfFile(file);  // the handle starts at offset 0
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (written && left > 0) {
        DWORD done = 0;
        written = ::WriteFile(file, data, DWORD(std::min<qsizetype>(left, 1 << 30)), &done,
                              nullptr);
        data += done;
        left -= qsizetype(done);
    }
    const int error = written ? 0 : LastErrno();
    const bool closed = ::CloseHandle(file);
    if (!written || !closed) {
        errno = written ? LastErrno() : error;
        return false;
    }
    return true;
}

int RenameFile(const QString& from, const QString& to) {
    // By the wide names: a Cyrillic name has no ANSI form to give rename().
    return ::MoveFileExW(NativeName(from).c_str(), NativeName(to).c_str(), MOVEFILE_WRITE_THROUGH)
               ? 0
               : LastErrno();
}

bool RemoveEntry(const QString& path) {
    return RemoveNative(QFileInfo(path).absoluteFilePath());
}

void MoveFilesIntoNewFolder(const QString& folder,
                            const QStringList& names,
                            const QString& into,
                            MovedFiles& moved) {
    moved = {};
    const QString parent = QFileInfo(into).absolutePath();
    // A link or a junction in the place of a folder is refused.
    const auto refuseLink = [](const QString& path) {
        if (IsReparsePoint(AttributesOf(path)))
            ThrowSystemError(ELOOP, path,
                             QT_TRANSLATE_NOOP("Files", "cannot be opened as a folder"));
    };
    if (!::CreateDirectoryW(NativeName(parent).c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS)
        ThrowSystemError(LastErrno(), parent, QT_TRANSLATE_NOOP("Files", "cannot be created"));
    refuseLink(parent);
    QString made = into;
    for (int n = 2; !::CreateDirectoryW(NativeName(made).c_str(), nullptr); ++n) {
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            ThrowSystemError(LastErrno(), made, QT_TRANSLATE_NOOP("Files", "cannot be created"));
        made = into + QStringLiteral("-%1").arg(n);
    }
    refuseLink(made);
    moved.folder = made;
    const QDir from(folder);
    for (const QString& name : names) {
        // Never over a file of that name: the new folder holds only what this call put there.
        if (!::MoveFileExW(NativeName(from.filePath(name)).c_str(),
                           NativeName(QDir(made).filePath(name)).c_str(), MOVEFILE_WRITE_THROUGH))
            ThrowSystemError(LastErrno(), from.filePath(name),
                             QT_TRANSLATE_NOOP("Files", "cannot be moved"));
        moved.names << name;
    }
}

}  // namespace tarvonix
