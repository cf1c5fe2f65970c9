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
    WriteConvertLog(logPath, size);
    if (size > 0 && !csv.AtEnd()) {
        bar_.AddPartsComplete(qint64(csv.ReadLine().size()));  // the header row
        while (!csv.AtEnd()) {
            const std::string_view line = csv.ReadLine();
            SplitFields(line, RowFields);
            WriteTextDat();
            bar_.AddPartsComplete(qint64(line.size()));
        }
    }
    RowFields.clear();
}

void Conversions::WriteTextDat() {
    // Message records: number (4 bytes), length of what follows (2 bytes), one text block.
    BufferedWriter output(WorkingFilePath(folder_, QStringLiteral("text.dat")));
    uint8_t* const b = Buffer.data();
    for (size_t i = 0; i < RowFields.size(); ++i) {
        const uint32_t number = uint32_t(i + 1);
        for (int k = 0; k < 4; ++k)
            b[k] = uint8_t(number >> (8 * k));
        const size_t p = WriteTextBlock(Buffer, 6, RowFields[i], lines_);
        b[4] = uint8_t((p - 6) & 0xFF);
        b[5] = uint8_t((p - 6) >> 8);
        output.Append(b, p);
    }
    output.Close();
}

}  // namespace tarvonix
