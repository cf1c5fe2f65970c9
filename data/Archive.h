#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tarvonix {

// The clean-up at the start of the jobs and the archive it fills: which files of an earlier run
// are deleted and which are moved aside, and which run folders of the archive may go.

// What the clean-up does with the files that match a pattern of the list.
enum class Leftover {
    // Made by this program from a CSV for the upload: the CSV is still there to make it again.
    Deleted,
    // Given by a scale: perhaps the only copy of what the scale no longer holds once erased.
    Archived,
};

struct CleanUpEntry {
    const char* pattern;  // a wildcard, matched without regard to case
    Leftover leftover;
};

// In the order the clean-up takes them. Only the three files the imports make are deleted;
// everything a scale gives, under its one name ("Summary.dat") or as a scale's own copy
// ("Summary127.0.0.2.dat", "Incomplete-…", "Held-…"), is archived as the sales are.
inline constexpr CleanUpEntry CleanUpList[] = {
    {"products.dat", Leftover::Deleted},
    {"products?*.dat", Leftover::Archived},  // a scale's copy: "Products127.0.0.2.dat"
    {"products.add", Leftover::Deleted},
    {"format*.dat", Leftover::Archived},
    {"barcode*.dat", Leftover::Archived},
    {"logo*.dat", Leftover::Archived},
    {"text.dat", Leftover::Deleted},
    {"text?*.dat", Leftover::Archived},  // a scale's copy: "Text127.0.0.2.dat"
    {"keyboard*.dat", Leftover::Archived},
    {"totals.dat", Leftover::Archived},
    {"summary*.dat", Leftover::Archived},
    {"transact*.*", Leftover::Archived},
    {"salesmen.dat", Leftover::Archived},
    {"zemo.dat", Leftover::Archived},
    {"dln.dat", Leftover::Archived},
    {"datetime*.dat", Leftover::Archived},
    {"incomplete-*", Leftover::Archived},  // the kept part of a reading that broke off
    {"held-*", Leftover::Archived},        // a whole reading kept beside a file held open
};

// The files of `folder` the clean-up takes, by their names there, each once, in list order.
struct CleanUpFiles {
    QStringList deleted;
    QStringList archived;
};
CleanUpFiles FindCleanUpFiles(const QString& folder);

// A run folder of the archive is named by the run's start, "2026-12-15T16-42-07", with "-2",
// "-3", … added when one second saw two runs.
inline constexpr char RunFolderFormat[] = "yyyy-MM-ddTHH-mm-ss";
QString RunFolderName(const QDateTime& start);

// The run folders among `names` (the entries of the archive) that may be removed at a run that
// started at `now`: older than `days` days by that clock, and not among the newest `keepRuns`
// run folders, whatever their dates. Newest means made last: by their place in `madeInOrder`
// (oldest first), which no clock set wrong can reorder; folders it does not name were made before
// those it names, and among themselves go by the date in their name. A name that is not wholly a
// run folder's, or one dated after `now`, is never among them; with `days` 0 none is.
QStringList ExpiredRunFolders(const QStringList& names,
                              const QDateTime& now,
                              int days,
                              int keepRuns,
                              const QStringList& madeInOrder = {});

// The archive keeps the names of its run folders in the order the runs made them, one per line,
// in this file of its own.
inline constexpr char RunOrderFileName[] = "runs.txt";
// The names the archive's list holds, oldest first; none when there is no list (or something
// other than a regular file in its place).
QStringList ReadRunOrder(const QString& archives);
// Writes the list anew, whole or not at all. Throws FileError.
void WriteRunOrder(const QString& archives, const QStringList& names);

}  // namespace tarvonix
