#include <QFileInfo>

#include "data/Conversions.h"
#include "data/FileIO.h"
#include "data/RunError.h"
#include "data/WorkingFiles.h"

namespace tarvonix {

void Conversions::ImportTexts(const QString& csvPath) {
    RowFields.clear();
    const qint64 size = QFileInfo(csvPath).size();
    const QString logPath = StartConvertLog();
    LineReader csv(csvPath);
    CheckLineEnds(csvPath);
    WriteConvertLog(logPath, size);
    // Each data row rewrites "text.dat", so only the last row's records (or, after a fault of the
    // data, the records of the failing row before the fault) reach the disk: they are built here
    // and written once, instead of syncing a file per row.
    std::string records;
    bool anyRow = false;
    row_ = 1;
    column_ = SIZE_MAX;
    try {
        if (size > 0 && !csv.AtEnd()) {
            bar_.AddPartsComplete(qint64(csv.ReadLine().size()));  // the header row
            while (!csv.AtEnd()) {
                ++row_;
                column_ = SIZE_MAX;
                const std::string_view line = csv.ReadLine();
                SplitFields(line, RowFields);
                records.clear();
                anyRow = true;
                EncodeTexts(records);
                bar_.AddPartsComplete(qint64(line.size()));
            }
        }
    } catch (const FileError&) {
        throw;
    } catch (RunError& error) {
        SetContext(error, csvPath, false);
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
