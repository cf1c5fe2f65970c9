/*
 * Turns a file of received sales into a semicolon-separated CSV. The export first renames the
 * working file to a name built from the prefix and a cleaned suffix, then reads that renamed file
 * record by record and appends one row for each. The CSV is committed only after the last record
 * has been read.
 */
#include <QCryptographicHash>

#include "data/DateTimeFormat.h"
#include "data/Exports.h"
#include "data/FileIO.h"
#include "data/RunError.h"
#include "data/TextFormat.h"
#include "data/WorkingFiles.h"

namespace tarvonix {
namespace {

constexpr std::string_view TransactionsHeader =
    "Number;DateTime;GroupNumber;Scales;Operator;PLU;Type;Price;Weight\r\n";
constexpr uint8_t WholeCountFlag = 0x02;  // quantity is a count, not thousandths of a kilogram

// The high half comes first and both digits are always written, so 0x0A gives "0A".
void AppendHex(std::string& out, uint8_t byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0F]);
}

// Reads fixed offsets up to byte 35, so `sale` must point to at least 36 bytes. The order of the
// appends has to match the columns of TransactionsHeader.
void AppendSale(std::string& row,
                const uint8_t* sale,
                const DateTimeFormat& dateFormat,
                char separator) {
    AppendDecimal(row, LittleEndian32(sale));
    row.push_back(';');
    // The year is stored as one byte counted from 2000, so 24 means 2024.
    const DateTimeFields when{2000 + sale[8], sale[9], sale[10], sale[11], sale[12], sale[13]};
    // A date the calendar does not have is written like a missing one, so the sale is kept.
    if (when.month == 0 || when.day == 0 || !IsValidDateTime(when))
        row.push_back('0');
    else
        dateFormat.Append(row, when);
    row.push_back(';');
    AppendDecimal(row, LittleEndian32(sale + 14));
    row.push_back(';');
    // The Scales column is 12 characters wide: three bytes in hex, then a 16-bit number padded to
    // six digits. Bytes 0A 1B 2C and the number 57 give "0A1B2C000057".
    AppendHex(row, sale[18]);
    AppendHex(row, sale[19]);
    AppendHex(row, sale[20]);
    AppendPadded(row, LittleEndian16(sale + 21), 6);
    row.push_back(';');
    AppendDecimal(row, sale[23]);
    row.push_back(';');
    AppendDecimal(row, LittleEndian32(sale + 24));
    row.push_back(';');
    const bool wholeCount = sale[6] & WholeCountFlag;
    row += wholeCount ? "1;" : "0;";
    AppendFixed(row, LittleEndian32(sale + 28), 100, 2, separator);
    row.push_back(';');
    const uint32_t quantity = LittleEndian32(sale + 32);
    // A quantity of 1500 is written as "1500" for a count, but as "1,500" for a weight when the
    // separator is a comma.
    if (wholeCount)
        AppendDecimal(row, quantity);
    else
        AppendFixed(row, quantity, 1000, 3, separator);
    row += ";\r\n";
}

}  // namespace

QString SafeFileNamePart(const QString& text) {
    QString safe = text;
    for (QChar& c : safe) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'_';
    }
    // The limit is in UTF-8 bytes, not characters, so a Cyrillic letter uses up two.
    if (safe.toUtf8().size() <= MaxFileNamePartBytes)
        return safe;
    // Cut at a whole character and marked with a hash of the whole text, so two long items
    // that begin alike still get files of their own, and the same item the same name each run.
    const QByteArray hash =
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).left(4).toHex();
    // Four hash bytes make eight hex digits; with the "~" they take nine bytes off the limit.
    const qsizetype room = MaxFileNamePartBytes - 1 - hash.size();
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < safe.size()) {
        // A surrogate pair is measured and kept as one unit, since cutting between its halves
        // would leave an invalid character at the end.
        const bool pair =
            safe[end].isHighSurrogate() && end + 1 < safe.size() && safe[end + 1].isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        const qsizetype size = safe.mid(end, length).toUtf8().size();
        if (bytes + size > room)
            break;
        bytes += size;
        end += length;
    }
    return safe.left(end) + u'~' + QString::fromLatin1(hash);
}

QString TransactionsName(const QString& suffix) {
    return QStringLiteral("Transact") + SafeFileNamePart(suffix);
}

QString ExportTransactions(const QString& workingFolder,
                           const QString& suffix,
                           const RegionalSettings& settings,
                           const QString& prefix) {
    const QString name = prefix + TransactionsName(suffix);
    const QString datName = name + QStringLiteral(".dat");
    QString reason;
    // A failed rename throws before any CSV is started.
    if (!RenameWorkingFile(workingFolder, WorkingFile::ReceivedTransactions, datName, &reason))
        throw RunError::FromText(
            Translated("Files", "\"Transact.dat\" cannot be renamed to \"%1\": %2")
                .arg(datName)
                .arg(reason));
    // An error from here on does not undo the rename: the sales stay under the new .dat name.
    WriteTransactionsCsv(workingFolder, datName, name + QStringLiteral(".csv"), settings);
    return datName;
}

void WriteTransactionsCsv(const QString& workingFolder,
                          const QString& datName,
                          const QString& csvName,
                          const RegionalSettings& settings) {
    const DateTimeFormat dateFormat(settings.shortDateFormat, settings.longTimeFormat);
    ByteReader in(WorkingFilePath(workingFolder, datName));
    // Sales rows only: nothing here is a fault of the data, so any error leaves no CSV behind.
    BufferedWriter csv(WorkingFilePath(workingFolder, csvName));
    csv.Append(TransactionsHeader);
    std::string row;
    while (const uint8_t* sale = in.TryRead(size_t(SaleSize))) {
        // One string serves all rows; it must be emptied each time, because AppendSale only
        // appends.
        row.clear();
        AppendSale(row, sale, dateFormat, settings.decimalSeparator);
        csv.Append(row);
    }
    csv.Commit();
}

}  // namespace tarvonix
