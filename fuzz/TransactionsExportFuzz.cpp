// A scale's transactions file of any bytes into its CSV: one row for every whole sale.

#include "FuzzSupport.h"
#include "data/Exports.h"
#include "data/RunError.h"

using namespace tarvonix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const RegionalSettings settings = fuzz::CommaSettings();
    // The export never replaces an earlier pair, so the last input's pair goes first.
    fuzz::RemoveFile(QStringLiteral("Transact1.dat"));
    fuzz::RemoveFile(QStringLiteral("Transact1.csv"));
    fuzz::WriteFile(QStringLiteral("Transact.dat"), fuzz::Bytes(data, size));
    ExportTransactions(fuzz::WorkingFolder(), QStringLiteral("1"), settings);
    const QByteArray csv = fuzz::ReadFile(QStringLiteral("Transact1.csv"));
    FUZZ_CHECK(csv.endsWith("\r\n"));
    FUZZ_CHECK(size_t(csv.count("\r\n")) == 1 + size / 50);  // the header, then every sale
    FUZZ_CHECK(csv.count('\n') == csv.count("\r\n"));
    return 0;
}
