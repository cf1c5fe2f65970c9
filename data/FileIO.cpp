#include "data/FileIO.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "data/FileSystemCalls.h"
#include "data/RunError.h"
#include "data/WorkingFiles.h"

// What is the same on every system; the system calls are in FileIOPosix.cpp and FileIOWindows.cpp.

namespace tarvonix {
namespace {

// Large enough that the system calls cost nothing beside the conversion; small enough that
// many scales converting at once hold little.
constexpr size_t ChunkSize = 64 << 10;

FileHolderLookup holderLookup = nullptr;

}  // namespace

QString FileHolder(const QString& path) {
    return holderLookup ? holderLookup(path) : FileSystemCalls::HolderOf(path);
}

void SetFileHolderLookup(FileHolderLookup lookup) {
    holderLookup = lookup;
}

Wording FileInUseWords(const QString& path, const QString& holder) {
    if (holder.isEmpty())
        return Translated("Files", "\"%1\" is in use by another program: close it and run again")
            .arg(path);
    return Translated("Files", "\"%1\" is in use by %2: close it and run again")
        .arg(path)
        .arg(holder);
}

void ThrowSystemError(int error, const QString& path, const char* what) {
    Wording text = Translated("Files", "%1: \"%2\" %3")
                       .arg(SystemReason(error))
                       .arg(path)
                       .arg(Translated("Files", what));
    // Who holds it is what the user needs to know to go on.
    if (IsFileInUse(error))
        text += Wording(QStringLiteral("; ")) + FileInUseWords(path, FileHolder(path));
    throw FileError::FromText(text);
}

void CopyHeldFile(const QString& from, const QString& to) {
    QFile source(from);
    // QFile shares a file it reads for reading and writing: a holder that writes lets it in too.
    if (!source.open(QIODevice::ReadOnly))
        ThrowFileError(source);
    const QDateTime modified = source.fileTime(QFileDevice::FileModificationTime);
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw FileError::FromText(Translated("Files", "%1: \"%2\" %3")
                                      .arg(target.errorString())
                                      .arg(to)
                                      .arg(Translated("Files", "cannot be created")));
    // A part of it is no copy: it goes, and the error names what failed.
    const auto fail = [&target, &to](const Wording& error) {
        target.close();
        QFile::remove(to);
        throw FileError::FromText(error);
    };
    const auto written = [&target, &to] {
        return Translated("Files", "%1: \"%2\" %3")
            .arg(target.errorString())
            .arg(to)
            .arg(Translated("Files", "cannot be written"));
    };
    std::vector<char> buffer(ChunkSize);
    for (;;) {
        const qint64 got = source.read(buffer.data(), qint64(buffer.size()));
        if (got < 0)
            fail(Translated("Files", "%1: \"%2\" cannot be read")
                     .arg(source.errorString())
                     .arg(from));
        if (got == 0)
            break;
        if (target.write(buffer.data(), got) != got)
            fail(written());
    }
    if (!target.flush() || !target.setFileTime(modified, QFileDevice::FileModificationTime))
        fail(written());
    // Closing is the last chance for the system to say the bytes did not get there.
    target.close();
    if (target.error() != QFileDevice::NoError)
        fail(written());
}

void MoveFilesIntoNewFolder(const QString& folder,
                            const QStringList& names,
                            const QString& into,
                            MovedFiles& moved) {
    using FileSystemCalls::Folder;
    moved = {};
    const QString parent = QDir::cleanPath(QFileInfo(into).absolutePath());
    const auto open = [](const Folder& at, const QString& path, const QString& name) {
        Folder folder;
        // A link in the place of a folder is refused.
        if (const int error = FileSystemCalls::OpenFolder(at, name, &folder))
            ThrowSystemError(error, path,
                             QT_TRANSLATE_NOOP("Files", "cannot be opened as a folder"));
        return folder;
    };
    if (const int error = FileSystemCalls::MakeFolder({}, parent); error && error != EEXIST)
        ThrowSystemError(error, parent, QT_TRANSLATE_NOOP("Files", "cannot be created"));
    const Folder parentFolder = open({}, parent, parent);
    const auto closeParent = qScopeGuard([&] { FileSystemCalls::CloseFolder(parentFolder); });
    QString made = into;
    for (int n = 2;; ++n) {
        const int error = FileSystemCalls::MakeFolder(parentFolder, QFileInfo(made).fileName());
        if (!error)
            break;
        if (error != EEXIST)
            ThrowSystemError(error, made, QT_TRANSLATE_NOOP("Files", "cannot be created"));
        made = into + QStringLiteral("-%1").arg(n);
    }
    const Folder intoFolder = open(parentFolder, made, QFileInfo(made).fileName());
    const auto closeInto = qScopeGuard([&] { FileSystemCalls::CloseFolder(intoFolder); });
    moved.folder = made;
    const QDir from(folder);
    for (const QString& name : names) {
        // Never over a file of that name: the new folder holds only what this call put there.
        const int error = FileSystemCalls::MoveInto(from.filePath(name), intoFolder, name);
        if (IsFileInUse(error)) {
            // The archive holds it all the same; the file itself stays for its holder.
            CopyHeldFile(from.filePath(name), QDir(made).filePath(name));
            moved.copied << name;
            continue;
        }
        if (error)
            ThrowSystemError(error, from.filePath(name),
                             QT_TRANSLATE_NOOP("Files", "cannot be moved"));
        moved.names << name;
    }
    if (const int error = FileSystemCalls::SyncFolder(intoFolder))
        ThrowSystemError(error, made, QT_TRANSLATE_NOOP("Files", "cannot be synced"));
    if (const int error = FileSystemCalls::SyncFolder(folder))
        ThrowSystemError(error, folder, QT_TRANSLATE_NOOP("Files", "cannot be synced"));
}

void ThrowFileError(const QFile& file) {
    Wording reason = file.errorString();
    if (!QFileInfo::exists(file.fileName()))
        reason = Translated("Files", "File not found");
    throw FileError::FromText(Translated("Files", "%1: \"%2\"").arg(reason).arg(file.fileName()));
}

FileInput::FileInput(const QString& path) : file_(path) {
    CheckRegularFile(path);
    if (!file_.open(QIODevice::ReadOnly))
        ThrowFileError(file_);
    // A small file gets a small buffer: the conversions open many of them.
    buffer_.resize(size_t(std::clamp<qint64>(file_.size() + 1, 4096, qint64(ChunkSize))));
}

bool FileInput::ReadMore(size_t room) {
    if (eof_)
        return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (buffer_.size() - end_ < room)
        buffer_.resize(std::max(buffer_.size() * 2, end_ + room));
    const qint64 got = file_.read(buffer_.data() + end_, qint64(buffer_.size() - end_));
    if (got < 0)
        throw FileError::FromText(Translated("Files", "%1: \"%2\" cannot be read")
                                      .arg(file_.errorString())
                                      .arg(file_.fileName()));
    if (got == 0) {
        eof_ = true;
        return false;
    }
    end_ += size_t(got);
    return true;
}

bool LineReader::AtEnd() {
    return Unread() == 0 && !ReadMore(1);
}

std::string_view LineReader::ReadLine() {
    size_t searchFrom = begin_;
    for (;;) {
        const auto* newline = static_cast<const char*>(
            std::memchr(buffer_.data() + searchFrom, '\n', end_ - searchFrom));
        if (newline) {
            const size_t at = size_t(newline - buffer_.data());
            size_t lineEnd = at;
            if (lineEnd > begin_ && buffer_[lineEnd - 1] == '\r')
                --lineEnd;
            if (lineEnd - begin_ > maxLineBytes_)
                throw RunError(RangeCheckError);
            const std::string_view line(buffer_.data() + begin_, lineEnd - begin_);
            begin_ = at + 1;
            return line;
        }
        const size_t scanned = Unread();
        // Longer than allowed already, with its end not even in sight.
        if (scanned > maxLineBytes_)
            throw RunError(RangeCheckError);
        if (!ReadMore(1)) {
            // The last line of a file without a final line break.
            if (end_ - begin_ > maxLineBytes_)
                throw RunError(RangeCheckError);
            const std::string_view line(buffer_.data() + begin_, end_ - begin_);
            begin_ = end_;
            return line;
        }
        searchFrom = begin_ + scanned;  // the unread bytes moved to the front
    }
}

bool ByteReader::AtEnd() {
    while (Unread() == 0) {
        if (!ReadMore(1))
            return true;
    }
    return false;
}

const uint8_t* ByteReader::TryRead(size_t count) {
    while (Unread() < count) {
        if (!ReadMore(count - Unread()))
            return nullptr;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer_.data() + begin_);
    begin_ += count;
    return bytes;
}

const uint8_t* ByteReader::Read(size_t count) {
    const uint8_t* bytes = TryRead(count);
    if (!bytes)
        throw RunError(ReadBeyondEndOfFile);
    return bytes;
}

OutputFile::~OutputFile() {
    if (!committed_)
        Discard();
}

void OutputFile::Fail(int error, const char* what) {
    Discard();
    ThrowSystemError(error, finalPath_, what);
}

OutputFile::OutputFile(QString finalPath)
    : finalPath_(std::move(finalPath)),
      temporaryPath_(finalPath_ + QLatin1String(TemporarySuffix)) {
    // A leftover of a killed run is ours to replace.
    if (const int error = FileSystemCalls::CreateNew(temporaryPath_, &fd_))
        ThrowSystemError(error, finalPath_, QT_TRANSLATE_NOOP("Files", "cannot be created"));
}

int WriteAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        size_t written = 0;
        if (const int error = FileSystemCalls::WriteSome(fd, bytes, size, &written))
            return error;
        if (written == 0)
            return EIO;
        bytes += written;
        size -= written;
    }
    return 0;
}

void OutputFile::Write(const void* data, size_t size) {
    if (fd_ < 0)
        Fail(EBADF, QT_TRANSLATE_NOOP("Files", "cannot be written"));
    if (const int error = WriteAll(fd_, static_cast<const char*>(data), size))
        Fail(error, QT_TRANSLATE_NOOP("Files", "cannot be written"));
}

void OutputFile::Commit() {
    if (fd_ < 0)
        Fail(EBADF, QT_TRANSLATE_NOOP("Files", "cannot be written"));
    if (const int error = FileSystemCalls::Sync(fd_))
        Fail(error, QT_TRANSLATE_NOOP("Files", "cannot be written"));
    const int closed = FileSystemCalls::Close(fd_);
    fd_ = -1;
    if (closed != 0)
        Fail(closed, QT_TRANSLATE_NOOP("Files", "cannot be closed"));
    if (const int error = FileSystemCalls::Replace(temporaryPath_, finalPath_))
        Fail(error, QT_TRANSLATE_NOOP("Files", "cannot be put in place"));
    committed_ = true;
    // The rename itself reaches the disk with the folder: what a power cut leaves is then the
    // new file, not the old name back.
    if (const int error = FileSystemCalls::SyncFolder(QFileInfo(finalPath_).absolutePath()))
        ThrowSystemError(error, finalPath_, QT_TRANSLATE_NOOP("Files", "cannot be put in place"));
}

void OutputFile::Discard() {
    if (committed_)
        return;
    // Dropped: whether the close went well no longer matters.
    if (fd_ >= 0) {
        FileSystemCalls::Close(fd_);
        fd_ = -1;
    }
    FileSystemCalls::Remove(temporaryPath_);
}

void MoveFilesInto(const QString& fromFolder, WorkingFolderNames& toFolder) {
    QDir from(fromFolder);
    for (const QString& name :
         from.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QString target = toFolder.PathOf(name);
        if (const int error = FileSystemCalls::Replace(from.filePath(name), target))
            ThrowSystemError(error, target, QT_TRANSLATE_NOOP("Files", "cannot be put in place"));
        toFolder.Added(QFileInfo(target).fileName());
    }
    if (const int error = FileSystemCalls::SyncFolder(toFolder.Folder()))
        ThrowSystemError(error, toFolder.Folder(), QT_TRANSLATE_NOOP("Files", "cannot be synced"));
    // Emptied by now; a folder that stays is removed with the leftovers of the next run.
    from.removeRecursively();
}

BufferedWriter::BufferedWriter(const QString& path)
    : file_(path), exceptionsAtStart_(std::uncaught_exceptions()) {}

BufferedWriter::~BufferedWriter() noexcept(false) {
    // Left by an exception: the OutputFile drops what was written.
    if (!file_.Committed() && std::uncaught_exceptions() == exceptionsAtStart_)
        Commit();
}

void BufferedWriter::Append(const void* data, size_t size) {
    if (buffer_.size() + size > ChunkSize)
        Flush();
    buffer_.append(static_cast<const char*>(data), size);
}

void BufferedWriter::Flush() {
    if (!buffer_.empty())
        file_.Write(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void BufferedWriter::Commit() {
    Flush();
    file_.Commit();
}

}  // namespace tarvonix
