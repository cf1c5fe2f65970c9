#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "data/RegionalSettings.h"
#include "support/ErrorPlace.h"
#include "support/Hex.h"

namespace tarvonix::test {

inline RegionalSettings RussianSettings() {
    return {',', 2, QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm:ss")};
}

inline RegionalSettings DotSettings() {
    return {'.', 2, QStringLiteral("MM/dd/yyyy"), QStringLiteral("h:mm:ss AP")};
}

// A working folder of its own for each test.
class Folder {
public:
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return QDir(dir_.path()).filePath(name); }

    QString write(const QString& name, const QByteArray& bytes) const {
        QFile f(file(name));
        // Empty when the file could not be made whole, so a caller can tell.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
            return {};
        return f.fileName();
    }

    QByteArray read(const QString& name) const {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool exists(const QString& name) const { return QFile::exists(file(name)); }

    QStringList names() const { return QDir(dir_.path()).entryList(QDir::Files, QDir::Name); }

private:
    QTemporaryDir dir_;
};

// Lines joined with CR LF, each line ended.
inline QByteArray Lines(std::initializer_list<const char*> lines) {
    QByteArray out;
    for (const char* line : lines)
        out += QByteArray(line) + "\r\n";
    return out;
}

}  // namespace tarvonix::test
