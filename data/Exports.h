#pragma once

#include <QString>

#include "data/RegionalSettings.h"

namespace tarvonix {

// "Products.dat" of the working folder into "Products.csv": a header row and one row per record
// whose PLU is not 0. Throws RunError on the first fault of the file, and "Products.csv" keeps
// the rows before it; a FileError leaves "Products.csv" as it was. With `wholeRecordsOnly` (a
// reception that ended early, anywhere in a record) the rows end at the last whole record, and a
// record cut short by the end of the file is no fault.
void ExportProducts(const QString& workingFolder,
                    const RegionalSettings& settings,
                    bool wholeRecordsOnly = false);
// The same from the products file `datName` of the working folder into `csvName`.
void ExportProducts(const QString& workingFolder,
                    const QString& datName,
                    const QString& csvName,
                    const RegionalSettings& settings,
                    bool wholeRecordsOnly);

// Renames "Transact.dat" to "Transact" + SafeFileNamePart(suffix) + ".dat" (never replacing a
// file) and writes one CSV row per 50-byte sale into the ".csv" of that name. A rename that fails
// throws RunError naming both names and why; a FileError leaves no CSV. A partial record at the
// end of the file gives no row; no sale before it is lost. Returns the name of the ".dat". Both
// names begin with `prefix` when one is given (HeldPrefix).
QString ExportTransactions(const QString& workingFolder,
                           const QString& suffix,
                           const RegionalSettings& settings,
                           const QString& prefix = {});
// "Transact" + SafeFileNamePart(suffix): the name of a scale's sales files without extension.
QString TransactionsName(const QString& suffix);
// The CSV of the sales file `datName` of the working folder, as `csvName`, leaving the sales
// file where it is.
void WriteTransactionsCsv(const QString& workingFolder,
                          const QString& datName,
                          const QString& csvName,
                          const RegionalSettings& settings);

// At most this many bytes (UTF-8, as the system stores names): a name with it, its prefix and
// extension and the temporary suffix stays far below the 255 bytes any file system allows.
inline constexpr qsizetype MaxFileNamePartBytes = 64;

// The size of one sale in a transactions file.
inline constexpr qsizetype SaleSize = 50;

// `text` fit to be part of a file name in the working folder: path separators and control
// characters become "_", and a longer text is cut to MaxFileNamePartBytes, ending in "~" and eight
// hex digits of a hash of the whole text. Addresses and COM items pass unchanged.
QString SafeFileNamePart(const QString& text);

}  // namespace tarvonix
