/*
 * Checks the frame CRC and the frame layout. FrameCrc is compared with known values and with a
 * slow model written from the definition. BuildFrame is compared with frames written out in hex,
 * and ExpectedFrameSize must get the full size from the first five bytes alone.
 */
#include <gtest/gtest.h>

#include "protocol/FrameCrc.h"
#include "protocol/ScaleFrame.h"
#include "support/Hex.h"

using namespace tarvonix;
using tarvonix::test::Hex;

namespace {

quint16 Crc(const QByteArray& bytes)
{
    return FrameCrc(0, reinterpret_cast<const quint8*>(bytes.constData()), bytes.size());
}

}  // namespace

TEST(FrameCrc, WorkedValues)
{
    struct Case {
        QByteArray bytes;
        quint16 crc;
    };
    // From a start of 0, one byte never reaches x^16, so it is its own remainder; longer input is
    // reduced.
    const Case cases[] = {
        {Hex("00"), 0x0000},
        {Hex("80"), 0x0080},
        {QByteArray("abc"), 0x1EE4},
        {QByteArray("123456789"), 0xBEEF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Crc(c.bytes), c.crc) << c.bytes.toHex().constData();
}

// FrameCrc takes the bytes in at the low end and adds no zero bits after them, as XMODEM in effect
// does. Two zero bytes supply those sixteen bits and turn BEEF into 31C3.
TEST(FrameCrc, XmodemIsCrcOfPayloadWithTwoZeroBytes)
{
    // CRC-16/XMODEM of "123456789" is 31C3.
    EXPECT_EQ(Crc(QByteArray("123456789") + QByteArray(2, '\0')), 0x31C3);
}

// The remainder by long division, one bit at a time, from the definition: the register starts
// at `start`, each bit of the bytes enters at the low end, and 0x11021 is taken away whenever
// x^16 appears.
quint16 RemainderBitByBit(quint16 start, const QByteArray& bytes)
{
    // The register is wider than 16 bits so that the bit shifted out stays visible as 0x10000;
    // taking 0x11021 away clears it again.
    quint32 c = start;
    for (const char byte : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            c = (c << 1) | ((quint8(byte) >> bit) & 1u);
            if (c & 0x10000)
                c ^= 0x11021;
        }
    }
    return quint16(c);
}

TEST(FrameCrc, EveryLengthAndStartAsTheDefinitionSays)
{
    QByteArray bytes;
    // The fixed seed gives the same bytes on each run, so a failing length can be repeated.
    quint32 seed = 12345;
    for (int i = 0; i < 1100; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes.append(char(seed >> 16));
    }
    for (const quint16 start : {quint16(0), quint16(0x1234), quint16(0xFFFF)}) {
        // Lengths run one by one to 40, then in steps of 53 (93, 146 and so on), which ends
        // exactly on 1100.
        for (qsizetype length = 0; length <= 1100; length += length < 40 ? 1 : 53) {
            const QByteArray part = bytes.left(length);
            EXPECT_EQ(FrameCrc(start, reinterpret_cast<const quint8*>(part.constData()), length),
                      RemainderBitByBit(start, part))
                << "start " << start << ", length " << length;
        }
    }
}

TEST(ScaleFrame, ExampleFrames)
{
    struct Case {
        quint8 command;
        QByteArray parameters;
        QByteArray frame;
    };
    const Case cases[] = {
        {0, {}, Hex("F855CE0100000000")},
        {128, {}, Hex("F855CE0100808000")},
        {133, Hex("0100000100"), Hex("F855CE06008501000001004D57")},
        {129, Hex("01000000"), Hex("F855CE050081010000005B3F")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildFrame(c.command, c.parameters).toHex(' '), c.frame.toHex(' '));
}

TEST(ScaleFrame, LengthField)
{
    // The length field counts the command too: 1 + 255 = 256, the smallest length that needs the
    // high byte, sent low byte first as 00 01.
    const QByteArray f255 = BuildFrame(130, QByteArray(255, 'x'));
    EXPECT_EQ(f255.mid(3, 2), Hex("0001"));
    const QByteArray block = BuildFrame(130, QByteArray(7 + 1024, 'x'));
    // 1 + 7 + 1024 = 1032 = 0x0408; five bytes before the payload and two of CRC make 1039.
    EXPECT_EQ(block.mid(3, 2), Hex("0804"));
    EXPECT_EQ(block.size(), 1039);
}

TEST(ScaleFrame, ExpectedSize)
{
    // The size is the length field plus 7. Fewer than five bytes, or a wrong header, give -1.
    EXPECT_EQ(ExpectedFrameSize(Hex("F855CE0100")), 8);
    EXPECT_EQ(ExpectedFrameSize(Hex("F855CE01")), -1);
    EXPECT_EQ(ExpectedFrameSize(Hex("F955CE0100")), -1);
    EXPECT_EQ(ExpectedFrameSize(Hex("F855CE0804")), 1032 + 7);
}
