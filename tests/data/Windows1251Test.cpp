#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>

#include "data/Windows1251.h"

using namespace tarvonix;

namespace {

// Built by hand: QString::fromUcs4 would take U+FEFF for a byte order mark and drop it.
QString Ucs4(char32_t codePoint) {
    if (QChar::requiresSurrogates(codePoint)) {
        const QChar pair[] = {QChar(QChar::highSurrogate(codePoint)),
                              QChar(QChar::lowSurrogate(codePoint))};
        return QString(pair, 2);
    }
    return QString(QChar(char16_t(codePoint)));
}

}  // namespace

// Every byte reads as ICU's table reads it, 0x98 included.
TEST(Windows1251, EveryByteDecodesAsIcuDecodesIt) {
    for (int byte = 0; byte < 256; ++byte) {
        const char c = char(byte);
        QStringDecoder icu("windows-1251");
        const QString expected = icu.decode(QByteArrayView(&c, 1));
        EXPECT_EQ(FromWindows1251(QByteArrayView(&c, 1)), expected) << "byte " << byte;
    }
}

// Each of the 256 characters the code page has goes back to its byte.
TEST(Windows1251, EveryByteRoundTrips) {
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all += char(byte);
    EXPECT_EQ(ToWindows1251(FromWindows1251(all)), all);
}

// Every code point ICU writes as a byte of the code page is written so here too; those it cannot
// write become SUB, where ICU writes SUB or, for the default-ignorable ones, nothing.
TEST(Windows1251, EveryCodePointEncodesAsIcuEncodesIt) {
    int mapped = 0;
    for (char32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
            continue;
        const QString text = Ucs4(codePoint);
        QStringEncoder icu("windows-1251");
        const QByteArray expected = icu.encode(text);
        const QByteArray ours = ToWindows1251(text);
        if (expected.size() == 1 && expected[0] != '\x1A') {
            ++mapped;
            ASSERT_EQ(ours, expected) << "U+" << std::hex << unsigned(codePoint);
        } else {
            ASSERT_EQ(ours, QByteArray("\x1A")) << "U+" << std::hex << unsigned(codePoint);
            ASSERT_TRUE(expected.isEmpty() || expected == QByteArray("\x1A"))
                << "U+" << std::hex << unsigned(codePoint);
        }
    }
    // U+001A itself is mapped too, to its own byte
    EXPECT_EQ(mapped, 255);
}

TEST(Windows1251, SurrogatePairsAndStrayHalvesAreOneSubstituteEach) {
    const QString text = QStringLiteral("a") + Ucs4(0x1F600) + QChar(0xDC00) + QStringLiteral("b");
    EXPECT_EQ(ToWindows1251(text), QByteArray("a\x1A\x1A"
                                              "b"));
}
