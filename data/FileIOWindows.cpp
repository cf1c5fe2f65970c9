// The files as Windows keeps them: binary mode always, wide-character names (a Cyrillic name has
// no ANSI form on most systems), MoveFileExW for a replacement in one step, and no reparse point
// (a symbolic link or a junction) followed.
#include "data/FileIO.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// After windows.h, whose types it takes for granted.
#include <restartmanager.h>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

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

// A Windows error as the file calls return it, beside the errno values of the C runtime: the
// screen tells it in the system's own words.
constexpr int WindowsErrorFlag = 0x40000000;

int FromWindows(DWORD error) {
    return error == ERROR_SUCCESS ? 0 : WindowsErrorFlag | int(error & ~DWORD(WindowsErrorFlag));
}

bool IsWindowsError(int error) {
    return error > 0 && (error & WindowsErrorFlag);
}

DWORD WindowsErrorOf(int error) {
    return DWORD(error & ~WindowsErrorFlag);
}

// The status beneath the last error: ERROR_ACCESS_DENIED is also what a file whose delete is
// pending gives.
constexpr LONG StatusDeletePending = LONG(0xC0000056);

bool DeletePending() {
    using LastStatus = LONG(WINAPI*)();
    static const LastStatus lastStatus = [] {
        const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        const FARPROC found = ntdll ? ::GetProcAddress(ntdll, "RtlGetLastNtStatus") : nullptr;
        return reinterpret_cast<LastStatus>(reinterpret_cast<void (*)()>(found));
    }();
    return lastStatus && lastStatus() == StatusDeletePending;
}

// Why `name` cannot be opened to be renamed or removed when another program holds it; 0 when
// it can, or fails for another reason.
DWORD HoldOn(const std::wstring& name) {
    const HANDLE file = ::CreateFileW(
        name.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
        return 0;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return error;
    return error == ERROR_ACCESS_DENIED && DeletePending() ? ERROR_DELETE_PENDING : 0;
}

// The hold of another program that `error` of a call on `names` tells of, as the error that
// names it; 0 for any other failure. A plain ERROR_ACCESS_DENIED (a read-only file, a folder
// without rights) is no hold: a replace over a file held open says only that, so the names
// are asked.
DWORD HoldBehind(DWORD error, std::initializer_list<const std::wstring*> names) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
        error == ERROR_DELETE_PENDING)
        return error;
    if (error != ERROR_ACCESS_DENIED)
        return 0;
    if (DeletePending())
        return ERROR_DELETE_PENDING;
    for (const std::wstring* name : names) {
        if (const DWORD held = HoldOn(*name))
            return held;
    }
    return 0;
}

// A virus scanner or an indexer holds a new file for a moment: a call that fails for another
// program's hold is tried again for this long before the failure counts.
constexpr ULONGLONG HeldWaitMs = 2000;
constexpr DWORD HeldPauseMs = 50;

// Runs `call` (true on success) on `names` until it succeeds, fails for anything but a hold, or
// the wait is over; 0, or the error of its last failure.
template <typename Call>
DWORD WaitingOutHolds(Call call, std::initializer_list<const std::wstring*> names) {
    const ULONGLONG start = ::GetTickCount64();
    for (;;) {
        if (call())
            return ERROR_SUCCESS;
        const DWORD error = ::GetLastError();
        const DWORD held = HoldBehind(error, names);
        if (!held)
            return error;
        if (::GetTickCount64() - start >= HeldWaitMs)
            return held;
        ::Sleep(HeldPauseMs);
    }
}

DWORD MoveWaitingOutHolds(const QString& from, const QString& to, DWORD flags) {
    const std::wstring source = NativeName(from);
    const std::wstring target = NativeName(to);
    return WaitingOutHolds(
        [&] { return ::MoveFileExW(source.c_str(), target.c_str(), flags) != 0; },
        {&source, &target});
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
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        const DWORD error =
            WaitingOutHolds([&] { return ::DeleteFileW(name.c_str()) != 0; }, {&name});
        ::SetLastError(error);
        return error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND;
    }
    if (!IsReparsePoint(attributes)) {
        const QDir folder(path);
        for (const QString& entry : folder.entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot))
            RemoveNative(folder.filePath(entry));
    }
    return ::RemoveDirectoryW(name.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace

Wording SystemReason(int error) {
    // The C runtime of MinGW knows only English texts: the logs keep those, for Windows' own
    // errors too; the screen tells those in the user's language.
    if (!IsWindowsError(error))
        return Wording(QString::fromLocal8Bit(std::strerror(error)));
    const DWORD code = WindowsErrorOf(error);
    const QString logged = QString::fromLocal8Bit(std::strerror(ErrnoOf(code)));
    const auto message = [code](DWORD language) {
        wchar_t* text = nullptr;
        const DWORD length = ::FormatMessageW(
            FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                FORMAT_MESSAGE_ALLOCATE_BUFFER,
            nullptr, code, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        QString shown = length ? QString::fromWCharArray(text, int(length)) : QString();
        ::LocalFree(text);
        // One line without its full stop, as the reason before a path.
        shown = shown.trimmed();
        if (shown.endsWith(u'.'))
            shown.chop(1);
        return shown;
    };
    QString shown = message(LANG_USER_DEFAULT);
    if (shown.isEmpty())
        shown = message(0);
    return Wording(logged, shown.isEmpty() ? logged : shown);
}

bool IsFileInUse(int error) {
    if (!IsWindowsError(error))
        return false;
    const DWORD code = WindowsErrorOf(error);
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
           code == ERROR_DELETE_PENDING;
}

void CheckRegularFile(const QString& path) {
    const HANDLE file = ::CreateFileW(NativeName(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;  // opening it tells why
    BY_HANDLE_FILE_INFORMATION information{};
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
                   _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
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
    return FromWindows(
        MoveWaitingOutHolds(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

// MOVEFILE_WRITE_THROUGH has put the move on the disk; a folder has no sync of its own.
int SyncFolder(const QString&) {
    return 0;
}

// The folder's path, checked once it is opened: MoveFileExW takes paths.
int OpenFolder(const Folder& at, const QString& name, Folder* folder) {
    const QString path = at.path.isEmpty() ? name : QDir(at.path).filePath(name);
    const DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return LastErrno();
    if (IsReparsePoint(attributes))
        return ELOOP;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ENOTDIR;
    folder->path = path;
    return 0;
}

void CloseFolder(const Folder&) {}

int MakeFolder(const Folder& at, const QString& name) {
    const QString path = at.path.isEmpty() ? name : QDir(at.path).filePath(name);
    return ::CreateDirectoryW(NativeName(path).c_str(), nullptr) ? 0 : LastErrno();
}

// Returns only once the move is on the disk, after the short wait a hold is given.
int MoveInto(const QString& from, const Folder& into, const QString& name) {
    return FromWindows(
        MoveWaitingOutHolds(from, QDir(into.path).filePath(name), MOVEFILE_WRITE_THROUGH));
}

int SyncFolder(const Folder&) {
    return 0;
}

void Remove(const QString& path) {
    ::_wunlink(NativeName(path).c_str());
}

bool InUse(const QString& path) {
    const std::wstring name = NativeName(path);
    if (::GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    // Opened as a rename or a delete opens it, until no hold is left or the wait is over.
    const DWORD error = WaitingOutHolds(
        [&] {
            const DWORD held = HoldOn(name);
            ::SetLastError(held);
            return held == 0;
        },
        {});
    return error != ERROR_SUCCESS;
}

// The Restart Manager knows who holds a file; Wine's may answer nothing.
QString HolderOf(const QString& path) {
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (::RmStartSession(&session, 0, key) != ERROR_SUCCESS)
        return {};
    const auto end = qScopeGuard([session] { ::RmEndSession(session); });
    const std::wstring name = NativeName(QFileInfo(path).absoluteFilePath());
    LPCWSTR names[] = {name.c_str()};
    if (::RmRegisterResources(session, 1, names, 0, nullptr, 0, nullptr) != ERROR_SUCCESS)
        return {};
    std::vector<RM_PROCESS_INFO> processes;
    UINT needed = 0;
    UINT count = 0;
    DWORD reasons = 0;
    DWORD listed = ::RmGetList(session, &needed, &count, nullptr, &reasons);
    // The list may grow between the calls; a few tries, not a wait on other programs.
    for (int tries = 0; listed == ERROR_MORE_DATA && tries < 5; ++tries) {
        processes.resize(needed);
        count = needed;
        listed = ::RmGetList(session, &needed, &count, processes.data(), &reasons);
    }
    if (listed != ERROR_SUCCESS)
        return {};
    QStringList holders;
    for (UINT i = 0; i < count && i < processes.size(); ++i) {
        const RM_PROCESS_INFO& process = processes[i];
        if (process.Process.dwProcessId == ::GetCurrentProcessId())
            continue;
        QString holder = QString::fromWCharArray(process.strAppName).trimmed();
        if (holder.isEmpty())
            holder = QStringLiteral("#%1").arg(process.Process.dwProcessId);
        if (!holders.contains(holder))
            holders << holder;
    }
    return holders.join(QStringLiteral(", "));
}

}  // namespace FileSystemCalls

bool WriteLogFile(const QString& path, QByteArrayView bytes, bool truncate) {
    const std::wstring name = NativeName(path);
    // Appending with FILE_APPEND_DATA alone: every write goes to the end, whoever else appends.
    // Emptying needs the right to write anywhere.
    const DWORD access = truncate ? GENERIC_WRITE : FILE_APPEND_DATA | SYNCHRONIZE;
    const auto open = [&name, access](DWORD disposition) {
        return ::CreateFileW(
            name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    };
    HANDLE file = open(OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) {
        errno = LastErrno();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool regular =
        ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &information) &&
        !(information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    if (!regular) {
        ::CloseHandle(file);
        // A link in the log's place goes, never what it points to; anything else is an error.
        if (!(information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !RemoveNative(path)) {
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
        written =
            ::WriteFile(file, data, DWORD(std::min<qsizetype>(left, 1 << 30)), &done, nullptr);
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
    return FromWindows(MoveWaitingOutHolds(from, to, MOVEFILE_WRITE_THROUGH));
}

bool RemoveEntry(const QString& path) {
    if (RemoveNative(QFileInfo(path).absoluteFilePath()))
        return true;
    // The caller tells why by errno; SystemReason and IsFileInUse know Windows' own errors.
    errno = FromWindows(::GetLastError());
    return false;
}

}  // namespace tarvonix
