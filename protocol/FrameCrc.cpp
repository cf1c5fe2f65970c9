#include "protocol/FrameCrc.h"

#include <array>

namespace tarvonix {
namespace {

constexpr int Slices = 8;
using Table = std::array<quint16, 256>;

// Tables[k][v] is v · x^(16 + 8k) modulo the polynomial 0x1021: what byte v contributes to the
// remainder when k more bytes follow it. Tables[0] is the usual byte table.
constexpr std::array<Table, Slices> MakeTables() {
    std::array<Table, Slices> tables{};
    for (unsigned h = 0; h < 256; ++h) {
        unsigned v = h << 8;
        unsigned t = 0;
        for (int bit = 0; bit < 8; ++bit) {
            t = ((v ^ t) & 0x8000) ? ((t << 1) ^ 0x1021) : (t << 1);
            t &= 0xFFFF;
            v = (v << 1) & 0xFFFF;
        }
        tables[0][h] = static_cast<quint16>(t);
    }
    for (int k = 1; k < Slices; ++k) {
        for (unsigned h = 0; h < 256; ++h) {
            const unsigned before = tables[k - 1][h];
            tables[k][h] = static_cast<quint16>(((before << 8) & 0xFFFF) ^ tables[0][before >> 8]);
        }
    }
    return tables;
}

constexpr auto Tables = MakeTables();

// One byte into the remainder of (start, the bytes so far), as the frame's CRC is defined.
quint16 AppendByte(quint16 c, quint8 byte) {
    return static_cast<quint16>(Tables[0][c >> 8] ^ (c << 8) ^ byte);
}

}  // namespace

quint16 FrameCrc(quint16 start, const quint8* bytes, qsizetype count) {
    if (count < 2) {
        quint16 c = start;
        for (qsizetype i = 0; i < count; ++i)
            c = AppendByte(c, bytes[i]);
        return c;
    }
    // The remainder of all the bytes equals the usual CRC of all but the last two, begun from
    // start · x^16, with the last two added: the usual CRC takes eight bytes a step, each
    // through a table of its own, instead of one byte after another.
    quint16 r = AppendByte(AppendByte(start, 0), 0);
    const qsizetype body = count - 2;
    qsizetype i = 0;
    for (; i + Slices <= body; i += Slices) {
        const quint8* b = bytes + i;
        r = static_cast<quint16>(Tables[7][(r >> 8) ^ b[0]] ^ Tables[6][(r & 0xFF) ^ b[1]] ^
                                 Tables[5][b[2]] ^ Tables[4][b[3]] ^ Tables[3][b[4]] ^
                                 Tables[2][b[5]] ^ Tables[1][b[6]] ^ Tables[0][b[7]]);
    }
    for (; i < body; ++i)
        r = static_cast<quint16>((r << 8) ^ Tables[0][(r >> 8) ^ bytes[i]]);
    return static_cast<quint16>(r ^ ((bytes[count - 2] << 8) | bytes[count - 1]));
}

}  // namespace tarvonix
