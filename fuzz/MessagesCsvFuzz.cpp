// One data row of a messages CSV, split as the import splits it, into "text.dat". The import
// rewrites the file for every row, so one row per input is what it does, minus the line reading
// that the "Scales.txt" target already covers.

#include "FuzzSupport.h"
#include "data/Conversions.h"
#include "data/RunError.h"

using namespace tarvonix;

namespace {

// How many records "text.dat" holds, or -1 when it is not as written: records numbered from 1,
// each a 2-byte length and that many bytes of one text block, nothing after the last.
qsizetype CountTextRecords(const QByteArray& file) {
    qsizetype at = 0;
    quint32 number = 1;
    for (; at < file.size(); ++number) {
        if (file.size() - at < 6)
            return -1;
        const auto byte = [&](qsizetype i) { return quint32(quint8(file[at + i])); };
        if ((byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24) != number)
            return -1;
        const qsizetype length = qsizetype(byte(4) | byte(5) << 8);
        at += 6;
        const qsizetype end = at + length;
        if (end > file.size() || length < 3)
            return -1;
        while (at < end) {  // segments: 00, length, characters, 0C or 0D
            if (end - at < 3 || file[at] != 0 || end - at < 3 + quint8(file[at + 1]))
                return -1;
            at += 2 + quint8(file[at + 1]);
            const char terminator = file[at++];
            if (terminator != (at == end ? 0x0D : 0x0C))
                return -1;
        }
    }
    return qsizetype(number - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CountingBar bar;
    static Conversions conversions(fuzz::WorkingFolder(), fuzz::CommaSettings(), bar);
    fuzz::RemoveFile(QStringLiteral("text.dat"));
    SplitFields(fuzz::View(data, size), conversions.RowFields);
    bool written = true;
    try {
        conversions.WriteTextDat();
    } catch (const RunError&) {
        written = false;  // a line over 255 characters: the records before it stay whole
    }
    const qsizetype records = CountTextRecords(fuzz::ReadFile(QStringLiteral("text.dat")));
    FUZZ_CHECK(records >= 0);
    FUZZ_CHECK(!written || size_t(records) == conversions.RowFields.size());
    return 0;
}
