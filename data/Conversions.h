#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "data/CsvReader.h"
#include "data/DateTimeFormat.h"
#include "data/ProductRecord.h"
#include "data/ProgressBar.h"
#include "data/RegionalSettings.h"
#include "data/RunError.h"

namespace tarvonix {

// The CSV imports of one run. It owns the state that lives for the whole run: the row being
// converted, the buffer in which records are built, and the counter that numbers products without
// a usable PLU, which goes on across every conversion of the run.
//
// Every failure throws RunError with the text the user is shown. A fault of the data keeps the
// records of the rows before the failing one in the output; a FileError (the CSV cannot be read,
// the output cannot be written) leaves the output's name as it was.
class Conversions {
public:
    Conversions(QString workingFolder, RegionalSettings settings, ProgressBar& bar);

    // Products CSV into `outputName` ("products.dat" or "products.add") in the working folder.
    // A row without a usable PLU takes the next number that no row of the file gives; in
    // "products.add", which adds to what a scale holds, such a row is an error.
    void ImportProducts(const QString& csvPath,
                        const QString& outputName,
                        CsvQuotes quotes = CsvQuotes::Auto);
    // Messages CSV into "text.dat"; each data row rewrites the file.
    void ImportTexts(const QString& csvPath, CsvQuotes quotes = CsvQuotes::Auto);

    // One products record from RowFields into RecordBuffer; returns its length.
    size_t EncodeProductRow();
    // Rewrites "text.dat" from RowFields.
    void WriteTextDat();

    FieldList RowFields;
    RecordBuffer Buffer{};
    int32_t AutoPlu = 1;

private:
    std::string_view Field(size_t index) const;
    // Names the row and column under way in an error of the data.
    void SetContext(RunError& error, const QString& csvPath, bool products) const;
    // Creates "convert.log" afresh and returns its path; the size line follows once the CSV opened.
    QString StartConvertLog();
    void WriteConvertLog(const QString& path, qint64 csvSize);
    // The "text.dat" records of RowFields appended to `out`; on a fault those before it are there.
    void EncodeTexts(std::string& out);
    void WriteTextFile(const std::string& records);

    // Opens `csvPath` in its form, after the checks that refuse the whole file. `eachRow` and
    // `readThrough` as ExamineCsv has them.
    std::unique_ptr<CsvReader> OpenCsv(const QString& csvPath,
                                       CsvQuotes quotes,
                                       size_t maxRow,
                                       const CsvRowCheck& eachRow = {},
                                       bool* readThrough = nullptr);
    // The next row of `csv` into RowFields, as the scales' bytes; false for a blank row.
    bool ReadRow(CsvReader& csv, size_t amountColumn);
    // The PLUs the data rows of the file give.
    void CollectPlus(const QString& csvPath);

    QString folder_;
    RegionalSettings settings_;
    DateTimeFormat dateFormat_;
    ProgressBar& bar_;
    FieldList lines_;                   // scratch for the lines of a text
    std::string text_;                  // a UTF-8 row as Windows-1251
    CsvForm form_;                      // of the file under way
    std::vector<int32_t> givenPlus_;    // by rows of the products file under way, sorted
    bool additions_ = false;            // that file adds to what a scale holds
    qint64 row_ = 0;                    // of the CSV file, the header being row 1
    mutable size_t column_ = SIZE_MAX;  // the column read last in that row
};

}  // namespace tarvonix
