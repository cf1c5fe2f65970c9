/*
 * Converts text between Windows-1251 bytes and UTF-16 by arithmetic for ASCII and the main
 * Cyrillic range, and through one table for the rest. Decoding accepts any byte, while encoding
 * puts a substitute byte where the code page has no match, so that direction can lose text.
 */
#include "data/Windows1251.h"

#include <array>

namespace tarvonix {
namespace {

// The characters of bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F in order.
constexpr std::array<char16_t, 64> HighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

constexpr char Substitute = 0x1A;

char16_t CharacterOf(unsigned char byte) {
    if (byte < 0x80)
        return byte;
    if (byte < 0xC0)
        return HighHalf[byte - 0x80];
    return char16_t(0x0410 + (byte - 0xC0));
}

char ByteOf(char32_t character) {
    return Windows1251Byte(character).value_or(Substitute);
}

}  // namespace

// Returns nullopt rather than the substitute, so a caller can tell an unsupported character from a
// converted one.
std::optional<char> Windows1251Byte(char32_t character) {
    if (character < 0x80)
        return char(character);
    if (character >= 0x0410 && character <= 0x044F)
        return char(0xC0 + (character - 0x0410));
    // The table is searched backwards from character to byte: U+20AC stands at index 8 and gives
    // 0x88.
    for (size_t i = 0; i < HighHalf.size(); ++i) {
        if (HighHalf[i] == character)
            return char(0x80 + i);
    }
    return std::nullopt;
}

QString FromWindows1251(QByteArrayView bytes) {
    // Each byte becomes exactly one UTF-16 unit, so the size is known beforehand and the loop
    // fills all of it.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(CharacterOf(static_cast<unsigned char>(byte)));
    return text;
}

QByteArray ToWindows1251(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // no character beyond the first plane is in the code page
            bytes += Substitute;
            // Skips the low half, so a pair yields one substitute, not two.
            ++i;
        } else {
            // An unpaired surrogate also ends up here and becomes the substitute.
            bytes += ByteOf(c.unicode());
        }
    }
    return bytes;
}

}  // namespace tarvonix
