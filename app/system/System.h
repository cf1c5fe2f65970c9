#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <vector>

// What the start of a run and the console need of the system, once per system (SystemPosix.cpp,
// SystemWindows.cpp).
namespace tarvonix::System {

// Called first in main: a library loaded by its name is never looked for in the current folder
// (on Windows, where that folder may be one every user writes; nothing to do elsewhere).
void RestrictLibrarySearch();
// The command line, one word an element, argv[0] included. On Windows the words come from the
// wide command line as UTF-8, so a name outside the ANSI code page arrives whole; elsewhere they
// are argv's bytes.
std::vector<QByteArray> ProgramArguments(int argc, char** argv);
// A word of ProgramArguments as text, and text as such a word: what a name on the command line
// means and the bytes that name it.
QString ArgumentText(const QByteArray& bytes);
QByteArray ArgumentBytes(const QString& text);
// A word of ProgramArguments as log.dat keeps it: on Windows in the ANSI code page, as the
// command line came before it was read wide, when that page has every character of it, else as
// UTF-8; elsewhere as it is.
QByteArray RecordedArgument(const QByteArray& bytes);

// The number of files, sockets and folders the program may hold open at once, its soft limit raised
// to the hard one the first time (main does it first); 0 where no such limit binds it (Windows:
// sockets and handles have none, and the C runtime's descriptors the files are written through are
// held one a scale at a time, far below theirs).
int OpenFileLimit();

// Whether a window can be shown without being told where: a display on Linux; always on Windows.
bool DisplayAvailable();
// The folder of the running executable, its links resolved.
QString ExecutableFolder();
// Whether the user may make and replace files in `folder`.
bool CanWriteIn(const QString& folder);
// The group whose members may write `folder`, when its group may; empty when none can be named
// (and on Windows, where access is not given through one group).
QString WritingGroup(const QString& folder);
// The name of the user the program runs as.
QString UserName();
// In a folder shared through its group, what a run makes stays writable for the group.
void ShareNewFilesWithGroup(const QString& folder);
// A path that reaches the folder named by `bytes` that are no name in the system's encoding;
// empty when there is none.
QString FolderReachedBy(const QByteArray& bytes);
// What stands at `path`, a link in its last part never followed. A stream is a FIFO or a
// character device (on Windows, a named pipe or a device such as NUL): written as it comes, never
// replaced. Absent also when it cannot be looked at: writing it then tells why.
enum class EntryKind { Absent, RegularFile, Stream, Link, Other };
EntryKind KindOf(const QString& path);
// Opens the stream at `path` for writing, never through a link, into `fd`, waiting for a FIFO's
// reader as a shell's redirection does. 0, or the errno value of its failure (EINVAL when what
// it opened is no stream).
int OpenStream(const QString& path, int* fd);
// Whether `stream` is a terminal (or a console) rather than a file or a pipe.
bool IsTerminal(std::FILE* stream);
// Makes the console show what the program prints, UTF-8 text.
void PrepareConsole();
// A line typed on the terminal as text: in the console's input code page on Windows (866 on a
// Russian system, whatever PrepareConsole set for output), in the locale's encoding elsewhere.
QString ConsoleText(const QByteArray& bytes);
// For the window: a console that was made only for this program (it was started from the
// desktop, not from a command line) is closed.
void CloseOwnConsole();

}  // namespace tarvonix::System
