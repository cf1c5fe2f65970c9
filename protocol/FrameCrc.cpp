#include "protocol/FrameCrc.h"

#include <array>

namespace tarvonix {
namespace {

constexpr std::array<quint16, 256> MakeTable() {
    std::array<quint16, 256> table{};
    for (unsigned h = 0; h < 256; ++h) {
        unsigned v = h << 8;
        unsigned t = 0;
        for (int bit = 0; bit < 8; ++bit) {
            t = ((v ^ t) & 0x8000) ? ((t << 1) ^ 0x1021) : (t << 1);
            t &= 0xFFFF;
            v = (v << 1) & 0xFFFF;
        }
        table[h] = static_cast<quint16>(t);
    }
    return table;
}

constexpr auto Table = MakeTable();

}  // namespace

quint16 FrameCrc(quint16 start, const quint8* bytes, qsizetype count) {
    quint16 c = start;
    for (qsizetype i = 0; i < count; ++i)
        c = static_cast<quint16>(Table[c >> 8] ^ (c << 8) ^ bytes[i]);
    return c;
}

}  // namespace tarvonix
