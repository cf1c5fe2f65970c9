#include "data/WorkingFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstring>

#include "data/FileIO.h"
#include "data/ScaleFileKinds.h"

namespace tarvonix {
namespace {

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace

QString WorkingFilePath(const QString& folder, const QString& name) {
    const QDir dir(folder);
#ifdef _WIN32
    // Any spelling of a name opens the file there: the one on the disk is the name, so that a
    // file replaced keeps it.
    if (QFile::exists(dir.filePath(name))) {
        const QStringList entries =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (entries.contains(name))
            return dir.filePath(name);
        for (const QString& entry : entries) {
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                return dir.filePath(entry);
        }
        return dir.filePath(name);
    }
#else
    if (QFile::exists(dir.filePath(name)))
        return dir.filePath(name);
#endif
    for (const QString& entry : Entries(folder)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return dir.filePath(name);
}

QString ScaleCopyName(const QString& sharedName, const QString& scalePart, int kind) {
    const qsizetype dot = sharedName.lastIndexOf(u'.');
    const QString base = dot < 0 ? sharedName : sharedName.left(dot);
    const QString extension = dot < 0 ? QString() : sharedName.mid(dot);
    const ScaleFileKind* facts = KindOf(kind);
    return base + scalePart +
           (facts && facts->numberedCopy ? QStringLiteral("-%1").arg(kind) : QString()) + extension;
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

bool RenameWorkingFile(const QString& folder,
                       const QString& from,
                       const QString& to,
                       QString* reason) {
    const auto fail = [&](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (!WorkingFileExists(folder, from))
        return fail(QCoreApplication::translate("Files", "File not found"));
    if (WorkingFileExists(folder, to))
        return fail(QCoreApplication::translate("Files", "a file of that name exists"));
    // The system's rename rather than QFile::rename, which would fall back to copying.
    if (const int error = RenameFile(WorkingFilePath(folder, from), QDir(folder).filePath(to)))
        return fail(SystemReason(error).Shown());
    return true;
}

void RemoveTemporaryLeftovers(const QString& folder) {
    const QDir dir(folder);
    const QString pattern = QStringLiteral("*") + QLatin1String(TemporarySuffix);
    // Files, and the folders of scales that were served at once; a link is removed as a link,
    // never entered.
    for (const QString& name : dir.entryList(
             {pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        RemoveEntry(dir.filePath(name));
}

}  // namespace tarvonix
