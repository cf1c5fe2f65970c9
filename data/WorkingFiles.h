#pragma once

#include <QDir>
#include <QHash>
#include <QString>
#include <QStringList>

namespace tarvonix {

// The working files of the program live in one folder, and their names are matched without
// regard to case: "products.dat" written by an import and "Products.dat" received from a scale
// are one file. Every open, create, existence test, rename and delete of a working file goes
// through these helpers.

// The names of the working files, spelled as the program creates them.
namespace WorkingFile {
// Made by the imports and sent to the scales.
inline const QString Products = QStringLiteral("products.dat");
inline const QString ProductAdditions = QStringLiteral("products.add");
inline const QString Texts = QStringLiteral("text.dat");
inline const QString ImportLog = QStringLiteral("convert.log");
// Received from a scale ("Products.dat" is the same file as "products.dat": names match under
// any case) and what the exports make of them.
inline const QString ReceivedProducts = QStringLiteral("Products.dat");
inline const QString ReceivedTransactions = QStringLiteral("Transact.dat");
inline const QString ProductsCsv = QStringLiteral("Products.csv");
// The run's own.
inline const QString JobArguments = QStringLiteral("log.dat");
inline const QString MainLog = QStringLiteral("Tv.log");
inline const QString ScalesList = QStringLiteral("Scales.txt");
}  // namespace WorkingFile

// What one scale's reading of a scale file is kept as, beside the shared name that holds the
// last scale's: "Summary.dat" of the scale "127.0.0.2" is "Summary127.0.0.2.dat". `scalePart` is
// already fit for a file name. A kind whose shared name another kind has too (9 and 11) adds its
// number, so that reading both never puts one in the other's place: "Products127.0.0.2-9.dat".
QString ScaleCopyName(const QString& sharedName, const QString& scalePart, int kind);

// What came of a reading that ended short is kept under the name a whole one would have with
// this in front, where no import of the whole files ("Transact*.csv") takes it.
inline const QString IncompletePrefix = QStringLiteral("Incomplete-");
inline QString IncompleteName(const QString& wholeName) {
    return IncompletePrefix + wholeName;
}

// A whole reading that could not take its name, since another program holds a file of that name
// open, is kept beside it under the name with this in front, where no import takes it either.
inline const QString HeldPrefix = QStringLiteral("Held-");
inline QString HeldName(const QString& wholeName) {
    return HeldPrefix + wholeName;
}

// The path of the file named `name` in `folder`: an existing file whose name matches under any
// case (the exact spelling preferred), otherwise `folder`/`name` as spelled.
QString WorkingFilePath(const QString& folder, const QString& name);

// The names of a working folder listed once, for many WorkingFilePath answers in a row: the end of
// a job moves the files of every scale it served at once. Meanwhile the folder changes only
// through the calls below and MoveFilesInto.
class WorkingFolderNames {
public:
    explicit WorkingFolderNames(const QString& folder);
    QString Folder() const { return dir_.path(); }
    // WorkingFilePath(Folder(), name) as the folder stands.
    QString PathOf(const QString& name) const;
    // A file was put in the folder under `name`.
    void Added(const QString& name);
    // RemoveWorkingFile(Folder(), name).
    bool Remove(const QString& name);

private:
    // By the name folded to one case: each list holds the names that match under any case, in the
    // order of the folder's listing.
    using Index = QHash<QString, QStringList>;
    QDir dir_;
    Index files_;
    Index entries_;  // of any kind, folders too: on Windows any of them answers to a name
};

bool WorkingFileExists(const QString& folder, const QString& name);

// Removes every file of `folder` whose name matches `name` under any case; true when one was.
bool RemoveWorkingFile(const QString& folder, const QString& name);

// Names of the files of `folder` that match the wildcard `pattern` ("transact*.*") under any case.
QStringList MatchWorkingFiles(const QString& folder, const QString& pattern);

// Renames `from` to `to` within `folder` without replacing: fails when `from` is missing or a file
// named `to` exists under any case. On failure `reason` (when given) says why.
bool RenameWorkingFile(const QString& folder,
                       const QString& from,
                       const QString& to,
                       QString* reason = nullptr);

// Removes the temporary files (TemporarySuffix) that a killed run left in `folder`. Only a run that
// holds the folder's lock may call it.
void RemoveTemporaryLeftovers(const QString& folder);

}  // namespace tarvonix
