#include <QFileInfo>

#include "data/Conversions.h"
#include "data/FileIO.h"
#include "data/RunError.h"
#include "data/WorkingFiles.h"

namespace tarvonix {

void Conversions::ImportTexts(const QString& csvPath, CsvQuotes quotes) {
    RowFields.clear();
    const qint64 size = QFileInfo(csvPath).size();
    const QString logPath = StartConvertLog();
    const std::unique_ptr<CsvReader> csv = OpenCsv(csvPath, quotes, SIZE_MAX);
    WriteConvertLog(logPath, size);
    // Each data row rewrites "text.dat", so only the last row's records (or, after a fault of the
    // data, the records of the failing row before the fault) reach the disk: they are built here
    // and written once, instead of syncing a file per row.
    std::string records;
    bool anyRow = false;
    row_ = 1;
    column_ = SIZE_MAX;
    try {
        if (size > 0 && !csv->AtEnd()) {
            csv->ReadRow(RowFields, column_);  // the header row
            bar_.AddPartsComplete(csv->RowLength());
            while (!csv->AtEnd()) {
                // A blank row (a spreadsheet's empty one) would wipe out the messages before it.
                if (ReadRow(*csv, SIZE_MAX)) {
                    records.clear();
                    anyRow = true;
                    EncodeTexts(records);
                }
                bar_.AddPartsComplete(csv->RowLength());
            }
        }
    } catch (const FileError&) {
        throw;
    } catch (RunError& error) {
        SetContext(error, csvPath, false);
        if (anyRow)
            WriteTextFile(records);
        throw;
    }
    if (anyRow)
        WriteTextFile(records);
    RowFields.clear();
}

void Conversions::WriteTextDat() {
    std::string records;
    try {
        EncodeTexts(records);
    } catch (const RunError&) {
        WriteTextFile(records);  // the messages before the fault stay
        throw;
    }
    WriteTextFile(records);
}

void Conversions::EncodeTexts(std::string& out) {
    // Message records: number (4 bytes), length of what follows (2 bytes), one text block.
    uint8_t* const b = Buffer.data();
    for (size_t i = 0; i < RowFields.size(); ++i) {
        const uint32_t number = uint32_t(i + 1);
        column_ = i;
        for (int k = 0; k < 4; ++k)
            b[k] = uint8_t(number >> (8 * k));
        const size_t p = WriteTextBlock(Buffer, 6, RowFields[i], lines_);
        b[4] = uint8_t((p - 6) & 0xFF);
        b[5] = uint8_t((p - 6) >> 8);
        out.append(reinterpret_cast<const char*>(b), p);
    }
}

void Conversions::WriteTextFile(const std::string& records) {
    BufferedWriter output(WorkingFilePath(folder_, WorkingFile::Texts));
    output.Append(records);
    output.Commit();
}

}  // namespace tarvonix
