#include "data/FileIO.h"

#include <QFileInfo>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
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

FileInput::FileInput(const QString& path) : file_(path) {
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
    if (got <= 0) {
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
            const std::string_view line(buffer_.data() + begin_, lineEnd - begin_);
            begin_ = at + 1;
            return line;
        }
        const size_t scanned = Unread();
        if (!ReadMore(1)) {
            // The last line of a file without a final line break.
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

BufferedWriter::BufferedWriter(const QString& path) : file_(path) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ThrowFileError(file_);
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

namespace tarvonix {

OutputFile::OutputFile(QString finalPath)
    : finalPath_(std::move(finalPath)), file_(finalPath_ + QLatin1String(TemporarySuffix)) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        Fail(QStringLiteral("cannot be created"));
}

OutputFile::~OutputFile() {
    if (!committed_)
        Discard();
}

void OutputFile::Fail(const QString& what) {
    const QString reason = file_.errorString();
    Discard();
    throw FileError::FromText(QStringLiteral("%1: \"%2\" %3").arg(reason, finalPath_, what));
}

void OutputFile::Write(const void* data, size_t size) {
    if (size == 0)
        return;
    if (!file_.isOpen() || file_.write(static_cast<const char*>(data), qint64(size)) != qint64(size))
        Fail(QStringLiteral("cannot be written"));
}

void OutputFile::Commit() {
    if (!file_.isOpen() || !file_.flush())
        Fail(QStringLiteral("cannot be written"));
    if (::fsync(file_.handle()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        Discard();
        throw FileError::FromText(
            QStringLiteral("%1: \"%2\" cannot be written").arg(reason, finalPath_));
    }
    file_.close();
    if (file_.error() != QFileDevice::NoError)
        Fail(QStringLiteral("cannot be closed"));
    // rename(2) replaces the final name in one step, so it is never absent or partial meanwhile.
    if (::rename(QFile::encodeName(file_.fileName()).constData(),
                 QFile::encodeName(finalPath_).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        Discard();
        throw FileError::FromText(
            QStringLiteral("%1: \"%2\" cannot be put in place").arg(reason, finalPath_));
    }
    committed_ = true;
}

void OutputFile::Discard() {
    if (file_.isOpen())
        file_.close();
    QFile::remove(file_.fileName());
}

}  // namespace tarvonix
