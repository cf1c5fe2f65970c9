#include "app/system/System.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace tarvonix::System {

// An empty DLL directory takes the current folder out of the search for a library loaded by name:
// a Qt plugin or DLL left in a working folder every user may change is never loaded.
void RestrictLibrarySearch() {
    ::SetDllDirectoryW(L"");
}

// argv holds the ANSI code page's bytes, and a character that page lacks is lost in them; the
// wide command line has it.
std::vector<QByteArray> ProgramArguments(int argc, char** argv) {
    std::vector<QByteArray> words;
    int count = 0;
    if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            words.push_back(QString::fromWCharArray(wide[i]).toUtf8());
        ::LocalFree(wide);
        return words;
    }
    for (int i = 0; i < argc; ++i)
        words.push_back(QString::fromLocal8Bit(argv[i]).toUtf8());
    return words;
}

QString ArgumentText(const QByteArray& bytes) {
    return QString::fromUtf8(bytes);
}

QByteArray ArgumentBytes(const QString& text) {
    return text.toUtf8();
}

QByteArray RecordedArgument(const QByteArray& bytes) {
    const std::wstring wide = QString::fromUtf8(bytes).toStdWString();
    if (wide.empty())
        return bytes;
    BOOL lost = FALSE;
    const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                           int(wide.size()), nullptr, 0, nullptr, &lost);
    if (size <= 0 || lost)
        return bytes;
    QByteArray ansi(size, '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()), ansi.data(),
                          size, nullptr, nullptr);
    return ansi;
}

int OpenFileLimit() {
    return 0;
}

// A Windows program has its desktop whenever it runs.
bool DisplayAvailable() {
    return true;
}

QString ExecutableFolder() {
    return QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
}

// Access rights on Windows are lists that no mode bits sum up: the folder is asked by making a
// file in it, as the run will.
bool CanWriteIn(const QString& folder) {
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("tarvonix-probe-XXXXXX")));
    return probe.open();
}

QString WritingGroup(const QString&) {
    return {};
}

QString UserName() {
    wchar_t name[256];
    DWORD size = DWORD(std::size(name));
    return ::GetUserNameW(name, &size) ? QString::fromWCharArray(name) : QString();
}

// The installer gives the machine's users the folder; files made in it inherit that.
void ShareNewFilesWithGroup(const QString&) {}

// The words of the command line are UTF-8 made from its wide form, so every one decodes; a name
// with a lone surrogate, which no text keeps, cannot be reached by them at all.
QString FolderReachedBy(const QByteArray&) {
    return {};
}

EntryKind KindOf(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    // A named pipe is not opened to be looked at: that would take the instance its server
    // offers to the writer.
    if (native.startsWith(QLatin1String("\\\\.\\pipe\\"), Qt::CaseInsensitive))
        return EntryKind::Stream;
    const HANDLE entry = ::CreateFileW(
        native.toStdWString().c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (entry == INVALID_HANDLE_VALUE)
        return EntryKind::Absent;
    EntryKind kind = EntryKind::Other;
    BY_HANDLE_FILE_INFORMATION information{};
    const DWORD type = ::GetFileType(entry);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE)
        kind = EntryKind::Stream;
    else if (type == FILE_TYPE_DISK && ::GetFileInformationByHandle(entry, &information))
        kind = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::Link
               : (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::Other
                                                                           : EntryKind::RegularFile;
    ::CloseHandle(entry);
    return kind;
}

// Binary: text mode would turn every LF into CR LF.
int OpenStream(const QString& path, int* fd) {
    *fd = ::_wopen(QDir::toNativeSeparators(path).toStdWString().c_str(), _O_WRONLY | _O_BINARY);
    if (*fd < 0)
        return errno;
    const DWORD type = ::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(*fd)));
    if (type != FILE_TYPE_CHAR && type != FILE_TYPE_PIPE) {
        ::_close(*fd);
        *fd = -1;
        return EINVAL;
    }
    return 0;
}

bool IsTerminal(std::FILE* stream) {
    return ::_isatty(::_fileno(stream));
}

// The console shows its own code page (866 on a Russian system) unless told the text is UTF-8.
void PrepareConsole() {
    ::SetConsoleOutputCP(CP_UTF8);
}

// Standard input read from a console holds the bytes of its input code page; from a file or a
// pipe, those of the ANSI code page, as any other program's text.
QString ConsoleText(const QByteArray& bytes) {
    DWORD mode = 0;
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (bytes.isEmpty() || !::GetConsoleMode(input, &mode))
        return QString::fromLocal8Bit(bytes);
    const UINT page = ::GetConsoleCP();
    const int size =
        ::MultiByteToWideChar(page, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    if (size <= 0)
        return QString::fromLocal8Bit(bytes);
    std::wstring wide(size_t(size), L'\0');
    ::MultiByteToWideChar(page, 0, bytes.constData(), int(bytes.size()), wide.data(), size);
    return QString::fromStdWString(wide);
}

// The program is a console program, so that a command line or a back-office program reads what
// it prints; started from the Start menu, Windows gives it a console of its own, which only it
// uses.
void CloseOwnConsole() {
    DWORD processes[2];
    if (::GetConsoleProcessList(processes, 2) == 1)
        ::FreeConsole();
}

}  // namespace tarvonix::System
