#include "data/FileIO.h"

#include <QFileInfo>
#include <cstring>

#include "data/RunError.h"

namespace tarvonix {
namespace {

constexpr size_t ChunkSize = 1 << 20;

}  // namespace

void ThrowFileError(const QFile& file) {
    QString reason = file.errorString();
    if (!QFileInfo::exists(file.fileName()))
        reason = QStringLiteral("File not found");
    throw RunError::FromText(QStringLiteral("%1: \"%2\"").arg(reason, file.fileName()));
}

LineReader::LineReader(const QString& path) : file_(path), buffer_(ChunkSize) {
    if (!file_.open(QIODevice::ReadOnly))
        ThrowFileError(file_);
}

bool LineReader::Fill() {
    if (eof_)
        return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size())
        buffer_.resize(buffer_.size() * 2);  // a line longer than the buffer
    const qint64 got = file_.read(buffer_.data() + end_, qint64(buffer_.size() - end_));
    if (got <= 0) {
        eof_ = true;
        return false;
    }
    end_ += size_t(got);
    return true;
}

bool LineReader::AtEnd() {
    return begin_ == end_ && !Fill();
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
            const std::string_view line(buffer_.data() + begin_, lineEnd - begin_);
            begin_ = at + 1;
            return line;
        }
        const size_t scanned = end_ - begin_;
        if (!Fill()) {
            // The last line of a file without a final line break.
            const std::string_view line(buffer_.data() + begin_, end_ - begin_);
            begin_ = end_;
            return line;
        }
        searchFrom = begin_ + scanned;  // Fill moved the unread bytes to the front
    }
}

ByteReader::ByteReader(const QString& path) : file_(path), buffer_(ChunkSize) {
    if (!file_.open(QIODevice::ReadOnly))
        ThrowFileError(file_);
}

bool ByteReader::Ensure(size_t count) {
    while (end_ - begin_ < count) {
        if (eof_)
            return false;
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (buffer_.size() - end_ < count)
            buffer_.resize(std::max(buffer_.size() * 2, count));
        const qint64 got = file_.read(reinterpret_cast<char*>(buffer_.data() + end_),
                                      qint64(buffer_.size() - end_));
        if (got <= 0)
            eof_ = true;
        else
            end_ += size_t(got);
    }
    return true;
}

bool ByteReader::AtEnd() {
    return !Ensure(1);
}

const uint8_t* ByteReader::TryRead(size_t count) {
    if (!Ensure(count))
        return nullptr;
    const uint8_t* bytes = buffer_.data() + begin_;
    begin_ += count;
    return bytes;
}

const uint8_t* ByteReader::Read(size_t count) {
    const uint8_t* bytes = TryRead(count);
    if (!bytes)
        throw RunError(ReadBeyondEndOfFile);
    return bytes;
}

BufferedWriter::BufferedWriter(const QString& path) : file_(path) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ThrowFileError(file_);
    buffer_.reserve(ChunkSize);
}

BufferedWriter::~BufferedWriter() {
    Close();
}

void BufferedWriter::Append(const void* data, size_t size) {
    if (buffer_.size() + size > ChunkSize)
        Flush();
    buffer_.append(static_cast<const char*>(data), size);
}

void BufferedWriter::Flush() {
    if (!buffer_.empty() && file_.isOpen())
        file_.write(buffer_.data(), qint64(buffer_.size()));
    buffer_.clear();
}

void BufferedWriter::Close() {
    Flush();
    if (file_.isOpen())
        file_.close();
}

}  // namespace tarvonix
