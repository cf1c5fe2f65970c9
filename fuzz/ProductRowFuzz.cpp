// One products CSV row, split as the import splits it, encoded into a record.

#include "FuzzSupport.h"
#include "data/Conversions.h"
#include "data/RunError.h"

using namespace tarvonix;

namespace {

void EncodeRow(Conversions& conversions, std::string_view row) {
    SplitFields(row, conversions.RowFields);
    size_t n = 0;
    try {
        n = conversions.EncodeProductRow();
    } catch (const RunError&) {
        return;  // a row the import refuses, with the text the user is shown
    }
    FUZZ_CHECK(n > ProductRecord::Texts && n <= RecordBufferSize);
    const uint8_t* b = conversions.Buffer.data();
    FUZZ_CHECK(size_t(b[ProductRecord::Length] | (b[ProductRecord::Length + 1] << 8)) == n - 6);
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < n; ++i)
        sum += b[i];
    FUZZ_CHECK(b[n - 1] == uint8_t(sum));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CountingBar bar;
    static Conversions comma(fuzz::WorkingFolder(), fuzz::CommaSettings(), bar);
    static Conversions dot(fuzz::WorkingFolder(), fuzz::DotSettings(), bar);
    const std::string_view row = fuzz::View(data, size);
    EncodeRow(comma, row);
    EncodeRow(dot, row);
    return 0;
}
