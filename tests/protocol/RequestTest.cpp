/*
 * Checks requests built in two steps: a Put function writes the parameters into one shared buffer
 * and returns their count, then BuildRequestFrame frames that many of them. The buffer is not
 * cleared between requests, so the count must come from the writer called last.
 */
#include <gtest/gtest.h>

#include "protocol/RequestBuffer.h"
#include "protocol/ScaleCommands.h"
#include "support/Hex.h"

using namespace tarvonix;
using tarvonix::test::Hex;

TEST(RequestBuffer, ExampleFramesFromTheCommandWriters) {
    EXPECT_EQ(BuildRequestFrame(CommandOpen, 0).toHex(' '), Hex("F855CE0100808000").toHex(' '));

    const qsizetype read = PutReadBlockRequest(1, 1);
    EXPECT_EQ(BuildRequestFrame(CommandReadBlock, read).toHex(' '),
              Hex("F855CE06008501000001004D57").toHex(' '));

    const qsizetype erase = PutEraseRequest(FileMask(1));
    EXPECT_EQ(BuildRequestFrame(CommandErase, erase).toHex(' '),
              Hex("F855CE050081010000005B3F").toHex(' '));
}

TEST(RequestBuffer, OnlyIndexesUpToTheCountAreSent) {
    // Fills indexes 1 to 100. The read request then overwrites 1 to 5 only, which leaves index 6
    // as the first old byte.
    PutBytes(1, QByteArray(100, 'x'));
    const QByteArray frame = BuildRequestFrame(CommandReadBlock, PutReadBlockRequest(8, 0x0102));
    EXPECT_EQ(frame.size(), 7 + 1 + 5);
    // Command 85, file 08, two zero bytes, then block 0x0102 low byte first.
    EXPECT_EQ(frame.mid(5, 6), Hex("850800000201"));
    EXPECT_EQ(RequestBuffer()[6], quint8('x'));  // left from before, not sent
}

TEST(RequestBuffer, ParameterCountLimits) {
    EXPECT_EQ(BuildRequestFrame(CommandWriteBlock, MaxParameterCount).size(),
              MaxParameterCount + 1 + 7);
    // A count out of range gives an empty frame, not a shortened one.
    EXPECT_TRUE(BuildRequestFrame(CommandWriteBlock, MaxParameterCount + 1).isEmpty());
    EXPECT_TRUE(BuildRequestFrame(CommandWriteBlock, -1).isEmpty());
}

TEST(ScaleCommands, WriteBlockFields) {
    // A block of "products.dat": file 1, 3 blocks, block 2, 452 bytes.
    const QByteArray data(452, '\x5A');
    const qsizetype n = PutWriteBlockRequest(1, 3, 2, quint16(data.size()), data);
    // The seven bytes are the file (1), the block count, the block number and the byte count (2
    // each). With the command the payload is 460 = 0x01CC, hence CC01 below.
    EXPECT_EQ(n, 7 + 452);
    const QByteArray frame = BuildRequestFrame(CommandWriteBlock, n);
    EXPECT_EQ(frame.mid(3, 10).toHex(' '), Hex("CC01 82 01 0300 0200 C401").toHex(' '));
    EXPECT_EQ(frame.mid(13, 452), data);

    // The date frame's count field says 1 although six bytes follow.
    const qsizetype date = PutWriteBlockRequest(0, 1, 1, 1, Hex("0A03050E1E0F"));
    EXPECT_EQ(date, 13);
    EXPECT_EQ(BuildRequestFrame(CommandWriteBlock, date).mid(5, 14).toHex(' '),
              Hex("82 00 0100 0100 0100 0A03050E1E0F").toHex(' '));
}

TEST(ScaleCommands, FileMasks) {
    EXPECT_EQ(FileMask(1), 0x0001);
    EXPECT_EQ(FileMask(8), 0x0080);
    EXPECT_EQ(FileMask(11), 0x0400);
    // File n has bit n - 1, and numbers outside 1 to 11 give an empty mask.
    EXPECT_EQ(FileMask(0), 0);
    EXPECT_EQ(FileMask(12), 0);
}
