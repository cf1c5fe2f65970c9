#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/Wording.h"

namespace tarvonix {

class WorkingFolderNames;

// The system's reason for the error `error` (an errno value): the logs keep it in English, whatever
// the locale; the user reads it in theirs.
Wording SystemReason(int error);

// Whether `error`, as the file calls here return it, says that another program holds the file
// open: on Windows a sharing or lock violation, or a delete still pending, that lasted beyond the
// short wait those calls give it. Never on a system where an open file stops no rename.
bool IsFileInUse(int error);

// The program that holds `path` open, by the name the system gives it; empty when the system
// cannot tell (or keeps no such holds).
QString FileHolder(const QString& path);
// Puts `lookup` in the place of the system's answer to FileHolder; nullptr puts that back. For
// the tests, which cannot make another program hold a file everywhere.
using FileHolderLookup = QString (*)(const QString& path);
void SetFileHolderLookup(FileHolderLookup lookup);

// Says that another program holds `path` open, naming it when `holder` (FileHolder) does, and
// what to do: close it and run again.
Wording FileInUseWords(const QString& path, const QString& holder);

// The platform's error for a file that cannot be opened, as the user is shown it: a FileError.
[[noreturn]] void ThrowFileError(const QFile& file);
// A FileError of the system's reason for `error`, naming `path` and `what` happened to it.
[[noreturn]] void ThrowSystemError(int error, const QString& path, const char* what);

// Writes all `size` bytes to `fd`; 0, or the errno value of the write that failed. A full disk may
// first take part of a write; the next one then says why it took no more. A write that takes
// nothing at all (a device) is EIO rather than a wait for ever.
int WriteAll(int fd, const char* bytes, size_t size);

// Throws FileError when `path` names something other than a regular file (a folder, a FIFO, a
// device): opening or reading one may wait for ever. A missing path passes; opening it tells.
void CheckRegularFile(const QString& path);

// A file read through one buffer that is refilled from the file: memory does not grow with it.
class FileInput {
protected:
    // Throws FileError when it is not a regular file or cannot be opened.
    explicit FileInput(const QString& path);

    // Moves the unread bytes to the front and reads more of the file behind them, growing the
    // buffer when less than `room` bytes are free. False once the file has no more; a read that
    // fails throws FileError rather than passing for the end.
    bool ReadMore(size_t room);
    size_t Unread() const { return end_ - begin_; }

    QFile file_;
    std::vector<char> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
};

// Reads a text file line by line. A line ends at LF or CR LF; the break is not part of the line.
// A final line break adds no line.
class LineReader : private FileInput {
public:
    // A line longer than `maxLineBytes` is "Range check error" as soon as it passes that length,
    // so that memory does not grow with it.
    explicit LineReader(const QString& path, size_t maxLineBytes = SIZE_MAX)
        : FileInput(path), maxLineBytes_(maxLineBytes) {}
    bool AtEnd();
    std::string_view ReadLine();  // valid until the next call

private:
    size_t maxLineBytes_;
};

// Reads a byte file; reading past its end is "Read beyond end of file".
class ByteReader : private FileInput {
public:
    explicit ByteReader(const QString& path) : FileInput(path) {}
    bool AtEnd();
    // The next `count` bytes, valid until the next call. Throws when fewer are left.
    const uint8_t* Read(size_t count);
    // As Read, but returns nullptr when fewer than `count` bytes are left.
    const uint8_t* TryRead(size_t count);
    uint8_t Byte() { return *Read(1); }
};

// Appends `bytes` to the log file at `path`, emptied first when `truncate`. A log is never written
// through a symbolic link, nor into a FIFO or a device: such an entry in its place is replaced by
// a new regular file (the link itself goes, never what it points to). False, with errno set, when
// it cannot be written.
bool WriteLogFile(const QString& path, QByteArrayView bytes, bool truncate);

// Removes the entry at `path` as what it is: a symbolic link is unlinked, never followed; a
// folder is removed with all it holds, the links in it unlinked the same way. True when nothing
// is left there.
bool RemoveEntry(const QString& path);

// Gives the file `from` the name `to` by the system's rename, never a copy (the caller has made
// sure that no file has that name). 0, or the errno value of the failure.
int RenameFile(const QString& from, const QString& to);

// What MoveFilesIntoNewFolder has done: the folder it made and the names it moved there.
struct MovedFiles {
    QString folder;
    QStringList names;
    // The names that another program holds open: copied into the folder and left in place.
    QStringList copied;
};

// Moves the files `names` of `folder` into a new folder `into` (its parent made when missing), by
// rename: bytes and times stay. When `into` exists already, "-2", "-3", … is added to its name:
// nothing there is ever replaced. Neither `into` nor its parent may be a symbolic link: the moves
// go through descriptors opened without following one. `moved` gets the folder the files go to
// and each name once it is there. A file another program holds open (IsFileInUse) is copied there
// instead and stays where it is: `moved.copied` names it. Throws FileError naming the first file
// that could neither be moved nor so copied; those moved before stay moved, and `moved` still
// tells them.
void MoveFilesIntoNewFolder(const QString& folder,
                            const QStringList& names,
                            const QString& into,
                            MovedFiles& moved);

// Copies the file `from` to the new file `to` (never over one), bytes and modification time, by
// reading it as another program that holds it open lets it be read. Throws FileError.
void CopyHeldFile(const QString& from, const QString& to);

// Suffix of the temporary name under which a file is made beside its final name. Such files
// are left only by a run that was killed; the next run removes them.
inline constexpr char TemporarySuffix[] = ".tarvonix-part";

// Moves every file of `fromFolder` into the working folder `toFolder`, each over the file its name
// matches under any case there (WorkingFilePath), syncs `toFolder` and removes `fromFolder`.
// Throws FileError when a file cannot be put in place; those moved before it stay moved.
void MoveFilesInto(const QString& fromFolder, WorkingFolderNames& toFolder);

// A file made whole or not at all: written under a temporary name in the same folder, and put in
// place over `finalPath` by Commit once synced to disk and closed. Every failure throws FileError
// with the system's reason and the path; a file never committed leaves no trace, and the final
// name keeps what it held.
class OutputFile {
public:
    explicit OutputFile(QString finalPath);
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(const void* data, size_t size);
    // Syncs and closes the file, then renames it over the final name.
    void Commit();
    // The same under another final name in the same folder: what was written turned out to be
    // something else than the name it was begun for.
    void CommitAs(const QString& finalPath) {
        finalPath_ = finalPath;
        Commit();
    }
    // Drops what was written; the final name is left as it was.
    void Discard();
    const QString& FinalPath() const { return finalPath_; }
    bool Committed() const { return committed_; }

private:
    // Discards and throws with the text of `error` (an errno value).
    [[noreturn]] void Fail(int error, const char* what);

    QString finalPath_;
    QString temporaryPath_;
    int fd_ = -1;
    bool committed_ = false;
};

// An OutputFile written through a buffer, for the many small pieces of a converted file.
//
// A writer that goes out of scope normally commits (and may throw FileError from there); one left
// by an exception drops what it wrote. A caller that keeps the rows before a fault of the data
// catches that fault, calls Commit and rethrows.
class BufferedWriter {
public:
    explicit BufferedWriter(const QString& path);  // throws FileError when it cannot be created
    ~BufferedWriter() noexcept(false);
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    void Append(const void* data, size_t size);
    void Append(std::string_view text) { Append(text.data(), text.size()); }
    // Writes out the buffer and puts the file in place under its name.
    void Commit();

private:
    void Flush();

    OutputFile file_;
    std::string buffer_;
    int exceptionsAtStart_;
};

}  // namespace tarvonix
