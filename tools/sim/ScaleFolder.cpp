/*
 * Reads and writes the files of one folder by name, whatever the case of the name on disk. Block
 * reads and writes share one open file, kept with its name, mode and size; whole-file reads and
 * removals close it first. Code that changes the folder by other means must call Forget before the
 * next access.
 */
#include "tools/sim/ScaleFolder.h"

#include <QDir>
#include <QFile>

#include <cstring>

namespace tarvonix {

ScaleFolder::ScaleFolder(QString folder) : folder_(std::move(folder)) {}

QString ScaleFolder::PathOf(const char* name) const {
    const QString wanted = QString::fromLatin1(name);
    const QDir dir(folder_);
    // An exact match wins over names that differ in case, and it spares the listing.
    if (dir.exists(wanted))
        return dir.filePath(wanted);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return dir.filePath(wanted);
}

void ScaleFolder::Forget() const {
    open_.reset();
    openName_ = nullptr;
}

bool ScaleFolder::IsOpen(const char* name) const {
    // The text is compared, but openName_ holds just the caller's pointer, so a name has to
    // outlive the open file.
    return open_ && openName_ && std::strcmp(openName_, name) == 0;
}

QFile* ScaleFolder::Open(const char* name, bool forWriting) const {
    // A file open for writing also serves reads, as its mode is ReadWrite; one open for reading is
    // reopened for a write.
    if (IsOpen(name) && (openForWriting_ || !forWriting))
        return open_.get();
    Forget();
    auto file = std::make_unique<QFile>(PathOf(name));
    const QIODevice::OpenMode mode =
        (forWriting ? QIODevice::ReadWrite : QIODevice::ReadOnly) | QIODevice::Unbuffered;
    if (!file->open(mode))
        return nullptr;
    openSize_ = file->size();
    open_ = std::move(file);
    openName_ = name;
    openForWriting_ = forWriting;
    return open_.get();
}

bool ScaleFolder::SeekOpen(qint64 offset) const {
    return open_->pos() == offset || open_->seek(offset);
}

std::optional<qint64> ScaleFolder::Size(const char* name) const {
    // Nothing else writes to a scale's files during its exchange.
    if (IsOpen(name))
        return openSize_;
    const QFileInfo info(PathOf(name));
    if (!info.isFile())
        return std::nullopt;
    return info.size();
}

std::optional<QByteArray> ScaleFolder::Read(const char* name) const {
    Forget();
    QFile file(PathOf(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<QByteArray> ScaleFolder::ReadPart(const char* name,
                                                qint64 offset,
                                                qint64 count) const {
    QFile* file = Open(name, false);
    if (!file || !SeekOpen(offset))
        return std::nullopt;
    return file->read(count);
}

bool ScaleFolder::WriteFrom(const char* name, qint64 offset, QByteArrayView bytes) {
    QFile* file = Open(name, true);
    if (!file)
        return false;
    // A block sent again replaces itself and whatever followed: with 2048 bytes stored, offset
    // 1024 first cuts the file to 1024. An offset past the end makes the file grow instead.
    if (openSize_ != offset) {
        if (!file->resize(offset))
            return false;
        openSize_ = offset;
    }
    if (!SeekOpen(offset) || file->write(bytes.data(), bytes.size()) != bytes.size()) {
        Forget();  // where the file stands now is not known
        return false;
    }
    openSize_ += bytes.size();
    return true;
}

void ScaleFolder::Remove(const char* name) {
    Forget();
    const QString wanted = QString::fromLatin1(name);
    QDir dir(folder_);
    // Were one match left behind, PathOf would find it under the removed name.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            dir.remove(entry);
    }
}

}  // namespace tarvonix
