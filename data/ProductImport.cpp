/*
 * Converts a product table in CSV form into binary records with a length field and a checksum.
 * ImportProducts has OpenCsv examine the whole file first and gathers the PLUs in use if automatic
 * ones may be needed; then ReadRow fills RowFields and EncodeProductRow builds each record in
 * Buffer. The members row_ and column_ follow the reading, and SetContext turns them into the
 * place named in an error. OpenCsv must come before the other readings, because it sets form_,
 * which they rely on.
 */
#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "data/Conversions.h"
#include "data/FileIO.h"
#include "data/Numbers.h"
#include "data/RunError.h"
#include "data/Windows1251.h"
#include "data/WorkingFiles.h"

namespace tarvonix {
namespace {

namespace R = ProductRecord;

// A field of the CSV file as the user reads it.
QString FieldText(std::string_view field) {
    return FromWindows1251(QByteArrayView(field.data(), qsizetype(field.size())));
}

// The first byte is the remainder by 256 with the sign of the value, which must be a byte; the
// others come from the 32-bit pattern. So a negative value is an error unless a multiple of 256.
void WriteLittleEndian(uint8_t* out, int64_t value, int bytes) {
    // For 1299 the remainder is 19 and the shifted pattern gives 5, so the bytes are 13 05 00 00
    // in hexadecimal. For -1 the remainder is -1, which is refused.
    const int64_t first = value % 256;
    if (first < 0)
        throw RunError(RangeCheckError);
    out[0] = uint8_t(first);
    uint32_t pattern = uint32_t(value);
    for (int i = 1; i < bytes; ++i) {
        pattern >>= 8;
        out[i] = uint8_t(pattern & 0xFF);
    }
}

uint8_t ByteColumn(std::string_view text) {
    // Text that is no number counts as 0, but a number outside the byte is an error: an empty
    // column gives 0 and "256" throws.
    const int32_t value = ParseInt32(text).value_or(0);
    if (value < 0 || value > 255)
        throw RunError(RangeCheckError);
    return uint8_t(value);
}

}  // namespace

// The date format is built from the member settings_, as the parameter has been moved from by
// then. Members are initialized in the order of their declaration, so settings_ has to be declared
// before dateFormat_.
Conversions::Conversions(QString workingFolder, RegionalSettings settings, ProgressBar& bar)
    : folder_(std::move(workingFolder)),
      settings_(std::move(settings)),
      dateFormat_(settings_.shortDateFormat, settings_.longTimeFormat),
      bar_(bar) {}

std::string_view Conversions::Field(size_t index) const {
    // Noted before the range check, so that the error for a short row names the column that is
    // absent.
    column_ = index;
    if (index >= RowFields.size())
        throw RunError::FromText(
            Translated("RunError", "List index out of bounds (%1)").arg(qint64(index)));
    return RowFields[index];
}

QString Conversions::StartConvertLog() {
    const QString path = WorkingFilePath(folder_, WorkingFile::ImportLog);
    // Commits the log with nothing in it, so an import that fails before WriteConvertLog does not
    // leave the size from an earlier run there.
    BufferedWriter(path).Commit();
    return path;
}

void Conversions::WriteConvertLog(const QString& path, qint64 csvSize) {
    BufferedWriter log(path);
    log.Append(std::to_string(csvSize));
    log.Append("\r\n");
    log.Commit();
}

void Conversions::SetContext(RunError& error, const QString& csvPath, bool products) const {
    static const char* const columns[] = {
        "PLU",         "TYPE",  "LABEL_NUMBER", "BARCODE_NUMBER", "BARCODE_PREFIX",
        "PRICE",       "TARE",  "CODE",         "BEST_BEFORE",    "SHELF_LIFE",
        "CERTIFICATE", "GROUP", "CENTERING",    "NAME",           "CONTENT",
        "INFO_TYPE",   "INFO"};
    Wording where = Translated("Files", "\"%1\", row %2").arg(csvPath).arg(qint64(row_));
    // SIZE_MAX means that no column was being read, and the message then stops at the row. The
    // order of the names above must match the indices given to Field: 5 is PRICE. An index beyond
    // them is shown as a number counted from 1.
    if (column_ != SIZE_MAX) {
        if (products && column_ < std::size(columns))
            where += Translated("Files", ", column %1").arg(QLatin1String(columns[column_]));
        else
            where += Translated("Files", ", column %1").arg(qint64(column_ + 1));
    }
    error.SetContext(where);
}

std::unique_ptr<CsvReader> Conversions::OpenCsv(const QString& csvPath,
                                                CsvQuotes quotes,
                                                size_t maxRow,
                                                const CsvRowCheck& eachRow,
                                                bool* readThrough) {
    // form_ is stored for the reader made below and for CollectPlus, which opens the file once
    // more.
    form_ = ExamineCsv(csvPath, quotes, maxRow, eachRow, readThrough);
    // Before the output is made: nothing of such a file may reach a scale.
    CheckLineEnds(csvPath);
    CheckSeparator(csvPath);
    return std::make_unique<CsvReader>(csvPath, form_, maxRow);
}

// Returns false for a blank row, which gives no record. Both position members are set before the
// read, so a fault inside it is not reported with the column of the row before.
bool Conversions::ReadRow(CsvReader& csv, size_t amountColumn) {
    row_ = csv.Row() + 1;  // an unclosed quote is named where it opened
    column_ = SIZE_MAX;
    csv.ReadRow(RowFields, column_);
    row_ = csv.Row();
    if (csv.Blank())
        return false;
    if (form_.utf8)
        ToScaleText(RowFields, text_, column_, amountColumn);
    return true;
}

// Gathers the usable PLUs of the file in a separate pass. It overwrites RowFields, so it has to
// run before the conversion starts reading rows.
void Conversions::CollectPlus(const QString& csvPath) {
    givenPlus_.clear();
    CsvReader csv(csvPath, form_, MaxProductRowBytes);
    size_t column = 0;
    try {
        if (!csv.AtEnd())
            csv.ReadRow(RowFields, column);
        while (!csv.AtEnd()) {
            csv.ReadRow(RowFields, column);
            if (csv.Blank())
                continue;
            // The same bound as in EncodeProductRow: a number below 1 is replaced there, so it
            // does not count as taken.
            if (const auto plu = ParseInt32(RowFields[0]); plu && *plu >= 1)
                givenPlus_.push_back(*plu);
        }
    } catch (const FileError&) {
        throw;
    } catch (const RunError&) {
        // The conversion meets it again, at its row.
    }
    // EncodeProductRow looks PLUs up by binary search, which needs the list sorted.
    std::sort(givenPlus_.begin(), givenPlus_.end());
    givenPlus_.erase(std::unique(givenPlus_.begin(), givenPlus_.end()), givenPlus_.end());
}

void Conversions::ImportProducts(const QString& csvPath,
                                 const QString& outputName,
                                 CsvQuotes quotes) {
    RowFields.clear();
    const qint64 size = QFileInfo(csvPath).size();
    const QString logPath = StartConvertLog();
    // Whether a row may lack a usable PLU in either reading of the file: only then are the PLUs
    // of all rows gathered, in a reading of their own.
    bool unnumbered = false;
    bool readThrough = false;
    const auto checkPlu = [&unnumbered](const CsvReader& reader, const FieldList& fields) {
        // Row 1 is the header. A joined row, or one starting with a quote, may have another first
        // field when quotes are read differently, so it counts as possibly lacking a PLU without a
        // look at the number.
        if (reader.Row() > 1 && !reader.Blank() &&
            (reader.Joined() || reader.Raw().substr(0, 1) == "\"" ||
             ParseInt32(fields[0]).value_or(0) < 1))
            unnumbered = true;
    };
    const std::unique_ptr<CsvReader> csv =
        OpenCsv(csvPath, quotes, MaxProductRowBytes, checkPlu, &readThrough);
    // An automatic number would replace whatever product of the scale has it.
    additions_ = outputName.compare(WorkingFile::ProductAdditions, Qt::CaseInsensitive) == 0;
    givenPlus_.clear();
    // Also done when the examination did not get through the file, as rows it did not see may lack
    // a PLU. Additions need no list, since a row without a PLU is an error there.
    if (!additions_ && (unnumbered || !readThrough))
        CollectPlus(csvPath);
    BufferedWriter output(WorkingFilePath(folder_, outputName));
    // Written before the rows are converted, so the size is in the log even if a fault in the data
    // ends the import early.
    WriteConvertLog(logPath, size);
    row_ = 1;
    column_ = SIZE_MAX;
    try {
        if (size > 0 && !csv->AtEnd()) {
            csv->ReadRow(RowFields, column_);  // the header row, whatever it holds
            bar_.AddPartsComplete(csv->RowLength());
            while (!csv->AtEnd()) {
                // Column 5 is the price, named here as the amount column for the conversion of
                // UTF-8 text.
                if (ReadRow(*csv, 5)) {
                    const size_t n = EncodeProductRow();
                    output.Append(Buffer.data(), n);
                }
                bar_.AddPartsComplete(csv->RowLength());
            }
        }
    } catch (const FileError&) {
        throw;  // the file is dropped: no part of it is fit to go to a scale
    } catch (RunError& error) {
        // A fault of the data keeps the records of the rows before it.
        SetContext(error, csvPath, true);
        output.Commit();
        givenPlus_.clear();
        additions_ = false;
        throw;
    }
    output.Commit();
    RowFields.clear();
    givenPlus_.clear();
    additions_ = false;
}

// Fills Buffer with one record and returns its length, checksum included. The fixed fields go to
// their offsets, the three texts follow one another, and the length and checksum come last because
// they depend on everything before them.
size_t Conversions::EncodeProductRow() {
    uint8_t* const b = Buffer.data();

    // The columns are read in this order; it decides which index a short row reports.
    int32_t plu = ParseInt32(Field(0)).value_or(-1);
    if (plu < 1) {
        if (additions_)
            throw RunError::FromText(
                Translated("RunError",
                           "no PLU: give the product its PLU; a product added to a "
                           "scale's own without one could replace another"));
        // Skips numbers that any row of the file gives, later rows included. With 1, 2 and 5 given
        // and AutoPlu at 1, the rows without a PLU get 3, 4 and 6.
        while (std::binary_search(givenPlus_.begin(), givenPlus_.end(), AutoPlu))
            ++AutoPlu;
        plu = AutoPlu++;
    }
    WriteLittleEndian(b + R::Plu, plu, 4);

    // Column 12 is asked for straight after the PLU, so a row of three fields reports that one and
    // not column 3.
    uint8_t flags = Field(12) == "1" ? R::CenteringBit : 0;
    if (Field(1) == "1")
        flags |= R::TypeBit;
    b[R::Flags] = flags;
    b[R::InfoType] = Field(15) == "1" ? 1 : 0;

    b[R::LabelNumber] = ByteColumn(Field(2));
    b[R::BarcodeNumber] = ByteColumn(Field(3));
    b[R::BarcodePrefix] = ByteColumn(Field(4));

    // Both "." and "," stand for the decimal separator; the message quotes the replaced text.
    const std::string_view priceText = Field(5);
    char price[64];
    std::string longPrice;
    char* replaced = price;
    // Usual prices fit the local array; a longer text gets a string of its own. Both outlive the
    // view taken of them, which the error message still needs.
    if (priceText.size() > sizeof price) {
        longPrice.resize(priceText.size());
        replaced = longPrice.data();
    }
    for (size_t i = 0; i < priceText.size(); ++i) {
        const char c = priceText[i];
        // Every point and comma is replaced, so "1,299.00" ends up with two separators and is
        // refused by ParsePrice.
        replaced[i] = c == '.' || c == ',' ? settings_.decimalSeparator : c;
    }
    const std::string_view priceReplaced(replaced, priceText.size());
    std::string ungrouped;
    std::string_view priceNumber = priceReplaced;
    if (priceReplaced.find_first_of(" \xA0") != std::string_view::npos) {
        ungrouped = WithoutDigitGrouping(priceReplaced, settings_.decimalSeparator);
        priceNumber = ungrouped;
    }
    // With two decimals "1 299,00" has become "1299,00" and gives 129900. ParsePrice drops the
    // sign, so the value written is not negative.
    const auto priceValue =
        ParsePrice(priceNumber, settings_.decimalSeparator, settings_.currencyDecimals);
    if (!priceValue)
        throw RunError(
            QByteArray("'") + QByteArray(priceReplaced.data(), qsizetype(priceReplaced.size())) +
                "' is not a valid floating point value",
            QCoreApplication::translate("RunError", "'%1' is not a valid floating point value")
                .arg(FieldText(priceReplaced)));
    WriteLittleEndian(b + R::Price, *priceValue, 4);

    WriteLittleEndian(b + R::Tare, ParseInt32(Field(6)).value_or(0), 4);
    WriteLittleEndian(b + R::Code, ParseInt32(Field(7)).value_or(0), 4);

    const std::string_view bestBefore = Field(8);
    // These forms mean no date. The six zero bytes have month 0, which the export shows as 0.
    if (bestBefore.empty() || bestBefore == "0" || bestBefore.front() == ' ') {
        std::memset(b + R::BestBefore, 0, 6);
    } else {
        const auto date = dateFormat_.Parse(bestBefore);
        if (!date)
            throw RunError(
                QByteArray("'") + QByteArray(bestBefore.data(), qsizetype(bestBefore.size())) +
                    "' is not a valid date and time",
                QCoreApplication::translate("RunError", "'%1' is not a valid date and time")
                    .arg(FieldText(bestBefore)));
        // Two digits of the year are stored: 2024 becomes 24, to which the export adds 2000.
        b[R::BestBefore + 0] = uint8_t(date->year % 100);
        b[R::BestBefore + 1] = uint8_t(date->month);
        b[R::BestBefore + 2] = uint8_t(date->day);
        b[R::BestBefore + 3] = uint8_t(date->hour);
        b[R::BestBefore + 4] = uint8_t(date->minute);
        b[R::BestBefore + 5] = uint8_t(date->second);
    }

    const int64_t shelfLife = ParseInt64(Field(9)).value_or(0);
    // The upper bound is the largest number that six bytes hold. It has 48 bits, which is why the
    // column is parsed as a 64-bit integer.
    if (shelfLife < 0 || shelfLife > 0xFFFFFFFFFFFFLL)
        throw RunError(RangeCheckError);
    for (int i = 0; i < 6; ++i)
        b[R::ShelfLife + i] = uint8_t(uint64_t(shelfLife) >> (8 * i));

    const std::string_view certificate = Field(10);
    // The field takes exactly four bytes; a certificate of another length is replaced by four
    // blanks as a whole, not cut or padded.
    std::memcpy(b + R::Certificate, certificate.size() == 4 ? certificate.data() : "    ", 4);

    WriteLittleEndian(b + R::Group, ParseInt32(Field(11)).value_or(0), 2);
    // Buffer still holds the record of an earlier row, and these bytes enter the checksum, so they
    // are cleared each time.
    b[R::Reserved] = 0;
    b[R::Reserved + 1] = 0;

    size_t p = R::Texts;
    // Each call returns the position after its block, where the next one starts. The order is the
    // one in which the export reads them: name, content, info.
    p = WriteTextBlock(Buffer, p, Field(13), lines_);
    p = WriteTextBlock(Buffer, p, Field(14), lines_);
    p = WriteTextBlock(Buffer, p, Field(16), lines_);

    // p is now the place of the checksum, which must still lie inside the buffer.
    if (p > RecordBufferSize - 1)
        throw RunError(RangeCheckError);
    const size_t n = p + 1;
    // The length leaves out the PLU and the length field itself, 4 + 2 bytes, and counts the
    // checksum. A record of 300 bytes stores 294, or 0x0126, as 26 01.
    b[R::Length] = uint8_t((n - 6) & 0xFF);
    b[R::Length + 1] = uint8_t((n - 6) >> 8);
    // The checksum counts every byte before it as it stands, the length field included.
    unsigned sum = 0;
    for (size_t i = 0; i < p; ++i)
        sum += b[i];
    // Only the low eight bits of the sum are kept: 0x1234 gives 0x34.
    b[p] = uint8_t(sum);
    return n;
}

}  // namespace tarvonix
