#include "data/WorkingFiles.h"

#include <QDir>
#include <QFile>

#include "data/FileIO.h"

namespace tarvonix {
namespace {

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace

QString WorkingFilePath(const QString& folder, const QString& name) {
    const QDir dir(folder);
    if (QFile::exists(dir.filePath(name)))
        return dir.filePath(name);
    for (const QString& entry : Entries(folder)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return dir.filePath(name);
}

bool WorkingFileExists(const QString& folder, const QString& name) {
    return QFile::exists(WorkingFilePath(folder, name));
}

bool RemoveWorkingFile(const QString& folder, const QString& name) {
    const QDir dir(folder);
    bool removed = false;
    for (const QString& entry : Entries(folder)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            removed = QFile::remove(dir.filePath(entry)) || removed;
    }
    return removed;
}

QStringList MatchWorkingFiles(const QString& folder, const QString& pattern) {
    // Name filters of QDir match without regard to case unless asked otherwise.
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool RenameWorkingFile(const QString& folder, const QString& from, const QString& to) {
    if (!WorkingFileExists(folder, from) || WorkingFileExists(folder, to))
        return false;
    return QFile::rename(WorkingFilePath(folder, from), QDir(folder).filePath(to));
}

void RemoveTemporaryLeftovers(const QString& folder) {
    const QDir dir(folder);
    const QString pattern = QStringLiteral("*") + QLatin1String(TemporarySuffix);
    for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir.filePath(name));
}

}  // namespace tarvonix
