#pragma once

#include <QString>

#include "data/RegionalSettings.h"

namespace tarvonix {

// "Products.dat" of the working folder into "Products.csv": a header row and one row per record
// whose PLU is not 0. Throws RunError on the first fault; the rows before it stay written.
void ExportProducts(const QString& workingFolder, const RegionalSettings& settings);

// Renames "Transact.dat" to "Transact" + suffix + ".dat" (never replacing a file) and writes one
// CSV row per 50-byte sale into "Transact" + suffix + ".csv". Does nothing when the rename fails.
// A partial record at the end of the file gives no row; no sale before it is lost.
void ExportTransactions(const QString& workingFolder,
                        const QString& suffix,
                        const RegionalSettings& settings);

// `text` fit to be part of a file name in the working folder: path separators and control
// characters become "_". Addresses and COM items pass unchanged.
QString SafeFileNamePart(const QString& text);

}  // namespace tarvonix
