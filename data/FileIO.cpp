#include "data/FileIO.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "data/RunError.h"

// What is the same on every system; the system calls are in FileIOPosix.cpp and FileIOWindows.cpp.

namespace tarvonix {
namespace {

// Large enough that the system calls cost nothing beside the conversion; small enough that
// many scales converting at once hold little.
constexpr size_t ChunkSize = 64 << 10;

}  // namespace

void ThrowSystemError(int error, const QString& path, const char* what) {
    throw FileError::FromText(Wording(QStringLiteral("%1: \"%2\" %3"))
                                  .arg(SystemReason(error))
                                  .arg(path)
                                  .arg(Translated("Files", what)));
}

void ThrowFileError(const QFile& file) {
    Wording reason = file.errorString();
    if (!QFileInfo::exists(file.fileName()))
        reason = Translated("Files", "File not found");
    throw FileError::FromText(
        Wording(QStringLiteral("%1: \"%2\"")).arg(reason).arg(file.fileName()));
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
