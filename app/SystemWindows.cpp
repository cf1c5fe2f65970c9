#include "app/System.h"

#include <io.h>
#include <windows.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace tarvonix::System {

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

// Names come to a Windows program in its ANSI code page, which decodes every byte.
QString FolderReachedBy(const QByteArray&) {
    return {};
}

bool IsTerminal(std::FILE* stream) {
    return ::_isatty(::_fileno(stream));
}

// The console shows its own code page (866 on a Russian system) unless told the text is UTF-8.
void PrepareConsole() {
    ::SetConsoleOutputCP(CP_UTF8);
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
