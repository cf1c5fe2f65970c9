// The lock file and its process as Windows tells them. A live run keeps its lock file open
// without sharing it for writing or deleting (QLockFile, which earlier versions used, did the
// same), so whoever can open it to delete holds it alone.
#include "app/system/LockFileAccess.h"

#include <windows.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tarvonix::LockFileAccess {
namespace {

QString SystemError(DWORD error) {
    return qt_error_string(int(error));
}

// Closes a handle on every way out.
struct Handle {
    HANDLE handle;
    explicit Handle(HANDLE h) : handle(h) {}
    ~Handle() {
        if (handle != INVALID_HANDLE_VALUE && handle != nullptr)
            ::CloseHandle(handle);
    }
    bool Valid() const { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// Opens the lock file itself, a link or junction in its place included, never what it points to.
HANDLE OpenLock(const QString& path, DWORD access, DWORD sharing) {
    return ::CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), access, sharing,
                         nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Why the opened entry is no lock file to read; empty when it is a regular file.
QString NotAFile(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &information))
        return QCoreApplication::translate("FolderLock", "it is not a regular file");
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return QCoreApplication::translate("FolderLock", "it is a symbolic link");
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return QCoreApplication::translate("FolderLock", "it is not a regular file");
    return {};
}

// Up to MaxLockBytes + 1 bytes of `file` from its start; false when a read fails.
bool ReadAll(HANDLE file, QByteArray& bytes) {
    bytes.clear();
    char buffer[4096];
    while (bytes.size() <= MaxLockBytes) {
        DWORD got = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr))
            return false;
        if (got == 0)
            break;
        bytes.append(buffer, qsizetype(got));
    }
    return true;
}

}  // namespace

Seen Read(const QString& path) {
    Seen seen;
    const Handle file(
        OpenLock(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
    if (!file.Valid()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return seen;
        seen.state = Seen::Unusable;
        seen.why = SystemError(error);
        return seen;
    }
    if (const QString why = NotAFile(file.handle); !why.isEmpty()) {
        seen.state = Seen::Unusable;
        seen.why = why;
        return seen;
    }
    if (!ReadAll(file.handle, seen.bytes)) {
        seen.state = Seen::Unusable;
        seen.why = SystemError(::GetLastError());
        return seen;
    }
    seen.state = Seen::Bytes;
    return seen;
}

Removal RemoveIfUnchanged(const QString& path, const QByteArray& judged, QString* why) {
    // Shared for reading only: nobody writes or removes it while it is judged again, and a
    // holder's open handle makes this open fail.
    const Handle file(OpenLock(path, GENERIC_READ | DELETE, FILE_SHARE_READ));
    if (!file.Valid()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return Removal::Changed;
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
            return Removal::Held;
        *why = SystemError(error);
        return Removal::Failed;
    }
    if (!NotAFile(file.handle).isEmpty())
        return Removal::Changed;
    QByteArray now;
    FILETIME written{};
    if (!ReadAll(file.handle, now) || !::GetFileTime(file.handle, nullptr, nullptr, &written)) {
        *why = SystemError(::GetLastError());
        return Removal::Failed;
    }
    if (now != judged)
        return Removal::Changed;
    if (now.isEmpty()) {
        FILETIME current{};
        ::GetSystemTimeAsFileTime(&current);
        const auto ticks = [](FILETIME time) {
            return (qint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
        };
        const qint64 age = (ticks(current) - ticks(written)) / 10'000'000;  // 100 ns ticks
        if (age < FreshSeconds && age > -FreshSeconds)
            return Removal::Fresh;
    }
    // Removed through this handle: the very file that was read, whatever the name holds now.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!::SetFileInformationByHandle(file.handle, FileDispositionInfo, &disposition,
                                      sizeof disposition)) {
        *why = SystemError(::GetLastError());
        return Removal::Failed;
    }
    return Removal::Removed;
}

Creation CreateHeld(const QString& path, const QByteArray& content, Held* held, QString* why) {
    // Held from the moment it is made: shared for reading only, so no other run can remove it.
    const HANDLE file = ::CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(),
                                      GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // Also a lock file that its run is removing, which refuses every open until it is gone.
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
            error == ERROR_SHARING_VIOLATION ||
            (error == ERROR_ACCESS_DENIED &&
             ::GetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str()) !=
                 INVALID_FILE_ATTRIBUTES))
            return Creation::Exists;
        *why = SystemError(error);
        return Creation::Failed;
    }
    DWORD written = 0;
    if (!::WriteFile(file, content.constData(), DWORD(content.size()), &written, nullptr) ||
        written != DWORD(content.size())) {
        *why = SystemError(::GetLastError());
        ReleaseHeld(path, Held(file));
        return Creation::Failed;
    }
    ::FlushFileBuffers(file);
    *held = Held(file);
    return Creation::Made;
}

// Removed through its own handle: the very file, whatever the name holds.
void ReleaseHeld(const QString&, Held held) {
    const HANDLE file = HANDLE(held);
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    ::CloseHandle(file);
}

bool ProcessEnded(qint64 pid) {
    const Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid)));
    if (!process.Valid())
        return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no process of that number
    DWORD code = 0;
    return ::GetExitCodeProcess(process.handle, &code) && code != STILL_ACTIVE;
}

QString ProgramOf(qint64 pid) {
    const Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid)));
    if (!process.Valid())
        return {};
    wchar_t name[MAX_PATH * 4];
    DWORD size = DWORD(std::size(name));
    if (!::QueryFullProcessImageNameW(process.handle, 0, name, &size))
        return {};
    // Without ".exe": the lock names the program as QCoreApplication does.
    return QFileInfo(QString::fromWCharArray(name, int(size))).completeBaseName();
}

}  // namespace tarvonix::LockFileAccess
