/*
 * Turns a binary file of product records into a semicolon-separated table with a header row.
 * ExportProducts opens both files and runs AppendProductRows, which walks the records field by
 * field, since the texts at their end vary in length, and builds one row at a time. Reads must
 * follow the record's layout exactly, because each field starts where the one before ended. The
 * record counter is shared by reference, so that a fault can be reported with the record it was
 * met in.
 */
#include <QCoreApplication>

#include "data/DateTimeFormat.h"
#include "data/Exports.h"
#include "data/FileIO.h"
#include "data/ProductRecord.h"
#include "data/RunError.h"
#include "data/TextFormat.h"
#include "data/WorkingFiles.h"

namespace tarvonix {
namespace {

constexpr std::string_view ProductsHeader =
    "PLU;TYPE;LABEL_NUMBER;BARCODE_NUMBER;BARCODE_PREFIX;PRICE;TARE;CODE;BEST_BEFORE;SHELF_LIFE;"
    "CERTIFICATE;GROUP;CENTERING;NAME;CONTENT;INFO_TYPE;INFO\r\n";

// The four 32-bit fields are read as values up to 2147483647.
uint32_t ReadInteger(ByteReader& in) {
    const uint32_t value = LittleEndian32(in.Read(4));
    // A set top bit would be a negative number in a signed 32-bit field, so 0x80000000 and above
    // end the export.
    if (value & 0x80000000u)
        throw RunError(IntegerOverflow);
    return value;
}

// Segments after the first are set off by a blank, and a "|" follows every segment that another
// one follows except the first: the segments A, B and C come out as "A B| C".
void AppendTextBlock(ByteReader& in, std::string& row) {
    in.Byte();  // segment head
    uint8_t length = in.Byte();
    row.append(reinterpret_cast<const char*>(in.Read(length)), length);
    uint8_t terminator = in.Byte();
    while (terminator != SegmentEnds) {
        in.Byte();
        length = in.Byte();
        row.push_back(' ');
        row.append(reinterpret_cast<const char*>(in.Read(length)), length);
        terminator = in.Byte();
        // The bar is written after a later segment, once its terminator shows that another
        // follows; the first segment's terminator is tested only by the loop, hence no bar there.
        if (terminator == SegmentContinues)
            row.push_back('|');
    }
}

// One row for each record whose PLU is not 0, up to the end of the file or its first fault.
void AppendProductRows(ByteReader& in,
                       BufferedWriter& csv,
                       const DateTimeFormat& dateFormat,
                       char decimalSeparator,
                       qint64 maxRecords,
                       qint64& record) {
    std::string row;
    while (!in.AtEnd() && (maxRecords < 0 || record < maxRecords)) {
        // Counted before anything is read, so a fault names the record it lies in, starting from
        // 1. Records with PLU 0 count too.
        ++record;
        row.clear();
        const uint32_t plu = ReadInteger(in);
        AppendDecimal(row, plu);
        in.Read(2);  // the length field: records are walked field by field instead
        const uint8_t flags = in.Byte();
        const uint8_t infoType = in.Byte();
        // The first semicolon closes the PLU column and the second closes this one.
        row += (flags & ProductRecord::TypeBit) ? ";1;" : ";0;";
        const uint8_t* bytes = in.Read(3);
        for (int i = 0; i < 3; ++i) {
            AppendDecimal(row, bytes[i]);
            row.push_back(';');
        }
        AppendFixed(row, ReadInteger(in), 100, 2, decimalSeparator);
        row.push_back(';');
        AppendDecimal(row, ReadInteger(in));
        row.push_back(';');
        AppendDecimal(row, ReadInteger(in));
        row.push_back(';');

        const uint8_t* date = in.Read(6);
        // A zero month or day means no date and is written as 0, which the import turns back into
        // six zero bytes.
        if (date[1] == 0 || date[2] == 0) {
            row.push_back('0');
        } else {
            // The year is stored as its distance from 2000: the byte 24 stands for 2024.
            const DateTimeFields fields{2000 + date[0], date[1], date[2],
                                        date[3],        date[4], date[5]};
            if (!IsValidDateTime(fields)) {
                const QByteArray shown =
                    QByteArray::number(fields.year) + '-' + QByteArray::number(fields.month) + '-' +
                    QByteArray::number(fields.day) + ' ' + QByteArray::number(fields.hour) + ':' +
                    QByteArray::number(fields.minute) + ':' + QByteArray::number(fields.second);
                throw RunError(
                    "''" + shown + "'' is not a valid date and time",
                    QCoreApplication::translate("RunError", "''%1'' is not a valid date and time")
                        .arg(QString::fromLatin1(shown)));
            }
            dateFormat.Append(row, fields);
        }
        row.push_back(';');

        const uint8_t* shelf = in.Read(6);
        uint64_t shelfLife = 0;
        // The field has six bytes, lowest first, so the loop starts from the highest: 10 0E 00 00
        // 00 00 in hexadecimal gives 0x0E10, or 3600.
        for (int i = 5; i >= 0; --i)
            shelfLife = shelfLife << 8 | shelf[i];
        AppendDecimal(row, shelfLife);
        row.push_back(';');

        const uint8_t* certificate = in.Read(4);
        const size_t certificateStart = row.size();
        for (int i = 0; i < 4; ++i) {
            if (certificate[i] >= 0x20)
                row.push_back(char(certificate[i]));
        }
        // Four blanks are what the import stores for a certificate that is not four bytes long, so
        // they come out as an empty column.
        if (row.compare(certificateStart, std::string::npos, "    ") == 0)
            row.resize(certificateStart);
        row.push_back(';');

        AppendDecimal(row, LittleEndian16(in.Read(2)));
        in.Read(2);  // reserved
        row += (flags & ProductRecord::CenteringBit) ? ";1;" : ";0;";
        AppendTextBlock(in, row);
        row.push_back(';');
        AppendTextBlock(in, row);
        row.push_back(';');
        // The type was read near the start of the record, but its column stands between the second
        // and the third text.
        AppendDecimal(row, infoType);
        row.push_back(';');
        AppendTextBlock(in, row);
        in.Byte();  // checksum
        row += "\r\n";
        // The row is added only when its record has been read to the end, so a fault midway leaves
        // no partial row. A record with PLU 0 still has to be read through to find the next one.
        if (plu != 0)
            csv.Append(row);
    }
}

}  // namespace

void ExportProducts(const QString& workingFolder,
                    const RegionalSettings& settings,
                    bool wholeRecordsOnly) {
    ExportProducts(workingFolder, WorkingFile::ReceivedProducts, WorkingFile::ProductsCsv, settings,
                   wholeRecordsOnly);
}

void ExportProducts(const QString& workingFolder,
                    const QString& datName,
                    const QString& csvName,
                    const RegionalSettings& settings,
                    bool wholeRecordsOnly) {
    const DateTimeFormat dateFormat(settings.shortDateFormat, settings.longTimeFormat);
    const QString path = WorkingFilePath(workingFolder, datName);
    // A limit of -1 lets the loop run to the end of the file.
    const qint64 maxRecords = wholeRecordsOnly ? CountWholeRecords(path) : -1;
    ByteReader in(path);
    BufferedWriter csv(WorkingFilePath(workingFolder, csvName));
    csv.Append(ProductsHeader);
    qint64 record = 0;
    try {
        AppendProductRows(in, csv, dateFormat, settings.decimalSeparator, maxRecords, record);
    } catch (const FileError&) {
        throw;
    } catch (RunError& error) {
        error.SetContext(Translated("Files", "\"%1\", record %2").arg(path).arg(record));
        // A fault of the file keeps the rows before it.
        csv.Commit();
        throw;
    }
    csv.Commit();
}

}  // namespace tarvonix
