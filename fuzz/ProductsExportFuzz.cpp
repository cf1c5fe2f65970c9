// A scale's "Products.dat" of any bytes into "Products.csv".

#include "FuzzSupport.h"
#include "data/Exports.h"
#include "data/RunError.h"

using namespace tarvonix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const RegionalSettings settings = fuzz::CommaSettings();
    fuzz::RemoveFile(QStringLiteral("Products.csv"));
    fuzz::WriteFile(QStringLiteral("Products.dat"), fuzz::Bytes(data, size));
    try {
        ExportProducts(fuzz::WorkingFolder(), settings);
    } catch (const RunError&) {
        // a fault of the file, reported; the rows before it stay
    }
    const QByteArray csv = fuzz::ReadFile(QStringLiteral("Products.csv"));
    FUZZ_CHECK(csv.startsWith("PLU;"));
    FUZZ_CHECK(csv.endsWith("\r\n"));
    return 0;
}
