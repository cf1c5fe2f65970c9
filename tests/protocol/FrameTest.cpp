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
    const Case cases[] = {
        {Hex("00"), 0x0000},
        {Hex("80"), 0x0080},
        {QByteArray("abc"), 0x1EE4},
        {QByteArray("123456789"), 0xBEEF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Crc(c.bytes), c.crc) << c.bytes.toHex().constData();
}

TEST(FrameCrc, XmodemIsCrcOfPayloadWithTwoZeroBytes)
{
    // CRC-16/XMODEM of "123456789" is 31C3.
    EXPECT_EQ(Crc(QByteArray("123456789") + QByteArray(2, '\0')), 0x31C3);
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
    const QByteArray f255 = BuildFrame(130, QByteArray(255, 'x'));
    EXPECT_EQ(f255.mid(3, 2), Hex("0001"));
    const QByteArray block = BuildFrame(130, QByteArray(7 + 1024, 'x'));
    EXPECT_EQ(block.mid(3, 2), Hex("0804"));
    EXPECT_EQ(block.size(), 1039);
}

TEST(ScaleFrame, ExpectedSize)
{
    EXPECT_EQ(ExpectedFrameSize(Hex("F855CE0100")), 8);
    EXPECT_EQ(ExpectedFrameSize(Hex("F855CE01")), -1);
    EXPECT_EQ(ExpectedFrameSize(Hex("F955CE0100")), -1);
    EXPECT_EQ(ExpectedFrameSize(Hex("F855CE0804")), 1032 + 7);
}
