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

QStringList AllEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The first of `names` that matches `name` under any case, the exact spelling first when
// `exactFirst`; empty when none does.
QString FirstMatch(const QStringList& names, const QString& name, bool exactFirst) {
    if (exactFirst && names.contains(name))
        return name;
    for (const QString& entry : names) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

// The rule of WorkingFilePath, whether the folder is listed for each name or once for many:
// `firstFile` gives the first file whose name matches under any case, `firstEntry` the entry of
// any kind of the exact spelling, else the first that matches; either empty when none does.
template <typename FirstFile, typename FirstEntry>
QString MatchedPath(const QDir& dir,
                    const QString& name,
                    const FirstFile& firstFile,
                    [[maybe_unused]] const FirstEntry& firstEntry) {
    const QString exact = dir.filePath(name);
#ifdef _WIN32
    // Any spelling of a name opens the file there: the one on the disk is the name, so that a
    // file replaced keeps it.
    if (QFile::exists(exact)) {
        const QString entry = firstEntry();
        return entry.isEmpty() ? exact : dir.filePath(entry);
    }
#else
    if (QFile::exists(exact))
        return exact;
#endif
    const QString file = firstFile();
    return file.isEmpty() ? exact : dir.filePath(file);
}

// The key under which WorkingFolderNames keeps `name`: folded as QString::compare folds it
// without regard to case, one code point at a time.
QString FoldedName(const QString& name) {
    QList<uint> points = name.toUcs4();
    for (uint& point : points)
        point = QChar::toCaseFolded(char32_t(point));
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
}

}  // namespace

QString WorkingFilePath(const QString& folder, const QString& name) {
    return MatchedPath(
        QDir(folder), name, [&] { return FirstMatch(Entries(folder), name, false); },
        [&] { return FirstMatch(AllEntries(folder), name, true); });
}

WorkingFolderNames::WorkingFolderNames(const QString& folder) : dir_(folder) {
    for (const QString& entry : Entries(folder))
        files_[FoldedName(entry)] << entry;
#ifdef _WIN32
    for (const QString& entry : AllEntries(folder))
        entries_[FoldedName(entry)] << entry;
#endif
}

QString WorkingFolderNames::PathOf(const QString& name) const {
    const QString key = FoldedName(name);
    return MatchedPath(
        dir_, name, [&] { return FirstMatch(files_.value(key), name, false); },
        [&] { return FirstMatch(entries_.value(key), name, true); });
}

void WorkingFolderNames::Added(const QString& name) {
    const QString key = FoldedName(name);
    if (!files_[key].contains(name))
        files_[key] << name;
#ifdef _WIN32
    if (!entries_[key].contains(name))
        entries_[key] << name;
#endif
}

bool WorkingFolderNames::Remove(const QString& name) {
    const QString key = FoldedName(name);
    bool removed = false;
    const QStringList files = files_.value(key);
    for (const QString& entry : files) {
        if (entry.compare(name, Qt::CaseInsensitive) != 0 || !QFile::remove(dir_.filePath(entry)))
            continue;
        removed = true;
        files_[key].removeOne(entry);
        entries_[key].removeOne(entry);
    }
    return removed;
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
    return WorkingFolderNames(folder).Remove(name);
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
