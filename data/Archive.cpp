#include "data/Archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "data/FileIO.h"
#include "data/WorkingFiles.h"

namespace tarvonix {

CleanUpFiles FindCleanUpFiles(const QString& folder) {
    CleanUpFiles files;
    QStringList taken;
    for (const CleanUpEntry& entry : CleanUpList) {
        for (const QString& name : MatchWorkingFiles(folder, QString::fromLatin1(entry.pattern))) {
            if (taken.contains(name))
                continue;
            taken << name;
            (entry.leftover == Leftover::Deleted ? files.deleted : files.archived) << name;
        }
    }
    return files;
}

QString RunFolderName(const QDateTime& start) {
    return start.toString(QLatin1String(RunFolderFormat));
}

namespace {

struct RunFolder {
    QString name;
    QDateTime made;
    int suffix = 1;  // "-2" of the second run in one second; 1 for none
};

// The run folder `name` stands for, or none (an invalid `made`) when the whole name is not one.
RunFolder ParseRunFolder(const QString& name) {
    static const QRegularExpression form(QStringLiteral(
        "\\A([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}-[0-9]{2}-[0-9]{2})(?:-([1-9][0-9]{0,8}))?\\z"));
    const QRegularExpressionMatch match = form.match(name);
    if (!match.hasMatch())
        return {};
    RunFolder folder{name,
                     QDateTime::fromString(match.captured(1), QLatin1String(RunFolderFormat))};
    if (match.hasCaptured(2))
        folder.suffix = match.captured(2).toInt();
    return folder;
}

}  // namespace

QStringList ExpiredRunFolders(const QStringList& names,
                              const QDateTime& now,
                              int days,
                              int keepRuns,
                              const QStringList& madeInOrder) {
    if (days <= 0)
        return {};
    QList<RunFolder> runs;
    for (const QString& name : names) {
        RunFolder folder = ParseRunFolder(name);
        if (folder.made.isValid())
            runs << folder;
    }
    // Newest first: the last made by the list, then the unlisted by the date in the name and the
    // later of two runs in one second.
    std::sort(runs.begin(), runs.end(), [&](const RunFolder& a, const RunFolder& b) {
        const qsizetype placeA = madeInOrder.lastIndexOf(a.name);
        const qsizetype placeB = madeInOrder.lastIndexOf(b.name);
        if (placeA != placeB)
            return placeA > placeB;
        if (a.made != b.made)
            return a.made > b.made;
        if (a.suffix != b.suffix)
            return a.suffix > b.suffix;
        return a.name < b.name;
    });
    const QDateTime oldest = now.addDays(-days);
    QStringList expired;
    for (qsizetype i = std::max(0, keepRuns); i < runs.size(); ++i) {
        // A folder dated after `now` is never older than `oldest`: a clock set back keeps it.
        if (runs[i].made < oldest)
            expired << runs[i].name;
    }
    return expired;
}

QStringList ReadRunOrder(const QString& archives) {
    const QFileInfo list(QDir(archives).filePath(QLatin1String(RunOrderFileName)));
    if (!list.isFile() || list.isSymLink())
        return {};
    QFile file(list.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    // Run folder names are ASCII; a line that is none names no folder and is never matched.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString name = QString::fromLatin1(line.trimmed());
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

void WriteRunOrder(const QString& archives, const QStringList& names) {
    OutputFile file(QDir(archives).filePath(QLatin1String(RunOrderFileName)));
    const QByteArray text = names.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
    file.Write(text.constData(), size_t(text.size()));
    file.Commit();
}

}  // namespace tarvonix
