// A whole CSV file as a spreadsheet or a back office may save it, read row by row in the form it
// is found to have under each reading of quotes, and its UTF-8 fields turned into the scale's code
// page.

#include <string>

#include "FuzzSupport.h"
#include "data/CsvReader.h"
#include "data/RunError.h"

using namespace tarvonix;

namespace {

void ReadAll(const QString& path, CsvQuotes quotes) {
    const CsvForm form = ExamineCsv(path, quotes);
    if (quotes == CsvQuotes::Literal)
        FUZZ_CHECK(!form.quoted);
    CsvReader reader(path, form, 64 * 1024);
    FieldList fields;
    std::string store;
    qint64 lastRow = 0;
    try {
        while (!reader.AtEnd()) {
            size_t column = 0;
            reader.ReadRow(fields, column);
            FUZZ_CHECK(reader.Row() > lastRow);
            lastRow = reader.Row();
            FUZZ_CHECK(!fields.empty());
            if (form.utf8) {
                ToScaleText(fields, store, column, 5);
                for (const std::string_view field : fields)
                    FUZZ_CHECK(field.data() >= store.data() &&
                               field.data() + field.size() <= store.data() + store.size());
            }
        }
    } catch (const RunError&) {
        // a file the import refuses, with the row and column the user is shown
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile(QStringLiteral("input.csv"), fuzz::Bytes(data, size));
    const QString path = QDir(fuzz::WorkingFolder()).filePath(QStringLiteral("input.csv"));
    for (const CsvQuotes quotes : {CsvQuotes::Auto, CsvQuotes::Spreadsheet, CsvQuotes::Literal})
        ReadAll(path, quotes);
    return 0;
}
