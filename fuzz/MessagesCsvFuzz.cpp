// A messages CSV into "text.dat": every data row rewrites it from its fields.

#include "FuzzSupport.h"
#include "data/Conversions.h"
#include "data/RunError.h"

using namespace tarvonix;

namespace {

// "text.dat" as written: records numbered from 1, each a 2-byte length and that many bytes of one
// text block, nothing after the last.
bool IsTextDat(const QByteArray& file) {
    qsizetype at = 0;
    for (quint32 number = 1; at < file.size(); ++number) {
        if (file.size() - at < 6)
            return false;
        const auto byte = [&](qsizetype i) { return quint32(quint8(file[at + i])); };
        if ((byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24) != number)
            return false;
        const qsizetype length = qsizetype(byte(4) | byte(5) << 8);
        at += 6;
        const qsizetype end = at + length;
        if (end > file.size() || length < 3)
            return false;
        while (at < end) {  // segments: 00, length, characters, 0C or 0D
            if (end - at < 3 || file[at] != 0 || end - at < 3 + quint8(file[at + 1]))
                return false;
            at += 2 + quint8(file[at + 1]);
            const char terminator = file[at++];
            if (terminator != (at == end ? 0x0D : 0x0C))
                return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CountingBar bar;
    static Conversions conversions(fuzz::WorkingFolder(), fuzz::CommaSettings(), bar);
    fuzz::RemoveFile(QStringLiteral("text.dat"));
    fuzz::WriteFile(QStringLiteral("messages.csv"), fuzz::Bytes(data, size));
    try {
        conversions.ImportTexts(fuzz::WorkingFolder() + QStringLiteral("/messages.csv"));
    } catch (const RunError&) {
        // a line too long or a record too big for the buffer: the records before it stay whole
    }
    FUZZ_CHECK(IsTextDat(fuzz::ReadFile(QStringLiteral("text.dat"))));
    return 0;
}
