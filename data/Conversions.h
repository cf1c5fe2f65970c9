#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "data/CSV.h"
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
    void ImportProducts(const QString& csvPath, const QString& outputName);
    // Messages CSV into "text.dat"; each data row rewrites the file.
    void ImportTexts(const QString& csvPath);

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

    QString folder_;
    RegionalSettings settings_;
    DateTimeFormat dateFormat_;
    ProgressBar& bar_;
    FieldList lines_;                   // scratch for the lines of a text
    qint64 row_ = 0;                    // of the CSV file, the header being row 1
    mutable size_t column_ = SIZE_MAX;  // the column read last in that row
};

}  // namespace tarvonix
