#pragma once

#include <QByteArray>
#include <QString>

#include <QFile>

#include <memory>
#include <optional>

namespace tarvonix {

// The folder that holds a simulated scale's files. Names are matched without regard to case,
// as the program does with its own working files, so "products.dat" made by an import can be
// dropped in as it is.
class ScaleFolder {
public:
    explicit ScaleFolder(QString folder);

    const QString& Path() const { return folder_; }

    // Size of the file, or nullopt when it does not exist.
    std::optional<qint64> Size(const char* name) const;
    std::optional<QByteArray> Read(const char* name) const;
    // `count` bytes from `offset` (fewer at the end of the file).
    std::optional<QByteArray> ReadPart(const char* name, qint64 offset, qint64 count) const;

    // Cuts the file to `offset` bytes (creating it when missing) and appends `bytes` there.
    bool WriteFrom(const char* name, qint64 offset, QByteArrayView bytes);
    bool Replace(const char* name, QByteArrayView bytes) { return WriteFrom(name, 0, bytes); }
    // Removes every file whose name matches `name` without regard to case.
    void Remove(const char* name);

    // Closes the file kept open between the blocks of an exchange, so that the next one finds
    // the folder as it is then (a test may have put other files there meanwhile).
    void Forget() const;

private:
    // The existing file of that name in any case, else the name as given.
    QString PathOf(const char* name) const;
    // Whether the file kept open is the one of that name.
    bool IsOpen(const char* name) const;
    // The open file of that name, opened for reading or for writing as asked; null when it
    // cannot be opened (or, for reading, does not exist).
    QFile* Open(const char* name, bool forWriting) const;
    // Moves the open file to `offset` unless it stands there already.
    bool SeekOpen(qint64 offset) const;

    QString folder_;
    // A file read or written block by block stays open: a block then costs a seek and a read
    // or write, not a search of the folder and an open.
    mutable std::unique_ptr<QFile> open_;
    mutable const char* openName_ = nullptr;
    mutable bool openForWriting_ = false;
    mutable qint64 openSize_ = 0;
};

}  // namespace tarvonix
