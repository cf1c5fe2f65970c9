#pragma once

#include <QString>
#include <QStringList>

namespace tarvonix {

// The clean-up at the start of the jobs and the archive it fills: which files of an earlier run
// are deleted and which are moved aside.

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
// ("Summary127.0.0.2.dat", "Incomplete-…"), is archived as the sales are.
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
};

// The files of `folder` the clean-up takes, by their names there, each once, in list order.
struct CleanUpFiles {
    QStringList deleted;
    QStringList archived;
};
CleanUpFiles FindCleanUpFiles(const QString& folder);

}  // namespace tarvonix
