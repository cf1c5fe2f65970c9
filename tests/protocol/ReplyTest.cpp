#include <gtest/gtest.h>

#include "protocol/ScaleExchange.h"
#include "protocol/ScaleFrame.h"
#include "protocol/ScaleReply.h"
#include "support/Hex.h"

using namespace tarvonix;
using tarvonix::test::Hex;

// Replies are written out by hand from the command table, not made by our own frame builder,
// so that a mistake shared by the builder and the judging cannot hide.

TEST(ScaleReply, BlockWriteVerdicts) {
    struct Case {
        QByteArray reply;
        BlockVerdict verdict;
    };
    const Case cases[] = {
        {{}, BlockVerdict::NoReply},
        {Hex("F855CE0100"), BlockVerdict::NoReply},     // 5 bytes
        {Hex("F855CE010082"), BlockVerdict::Accepted},  // exactly 6 bytes
        {Hex("F855CE010043"), BlockVerdict::Refused},
        {Hex("F855CE0100434300"), BlockVerdict::Refused},
        // Neither the header nor the CRC is looked at.
        {Hex("000000000082FFFF"), BlockVerdict::Accepted},
        {Hex("0102030405430000"), BlockVerdict::Refused},
        // Only the acknowledgement takes a block: "F", the code of command 128, anything else.
        {Hex("F855CE0100464600"), BlockVerdict::WrongReply},
        {Hex("F855CE0100808000"), BlockVerdict::WrongReply},
        {Hex("F855CE010085"), BlockVerdict::WrongReply},
        // An acknowledgement that names a file must name the one written (file 1 here); one of
        // the code alone has its CRC where a file number would stand.
        {Hex("F855CE0400 82 01 0200 0000"), BlockVerdict::Accepted},
        {Hex("F855CE0400 82 05 0200 0000"), BlockVerdict::WrongReply},
        {Hex("F855CE0100 82 0500"), BlockVerdict::Accepted},
        // A length field that says nothing follows the code: what stands after it is not read.
        {Hex("F855CE0100 82 05"), BlockVerdict::Accepted},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JudgeBlockWriteReply(c.reply, 1), c.verdict) << c.reply.toHex(' ').constData();
}

// A reply to 129 that is a block read or written answers another request: it proves no erase.
TEST(ScaleReply, EraseRepliesForAnotherRequest) {
    struct Case {
        QByteArray reply;
        bool another;
    };
    const Case cases[] = {
        {Hex("F855CE0100 81 8100"), false},
        {Hex("F855CE0100 43 4300"), false},
        {Hex("F855CE0100 80 8000"), false},
        {Hex("F855CE0400 82 01 0100 0000"), true},
        {Hex("F855CE0800 85 07 0100 0100 0000 0000"), true},
        {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnswersAnotherRequest(c.reply), c.another) << c.reply.toHex(' ').constData();
}

// An "F" is about a file only when it names it: one that names another, or too short to name
// any, says nothing of the file asked for.
TEST(ScaleReply, NoSuchFileNamesTheFile) {
    struct Case {
        QByteArray reply;
        int file;
        bool noSuchFile;
    };
    const Case cases[] = {
        {Hex("F855CE0200 46 07 0000"), 7, true},
        {Hex("F855CE0200 46 08 0000"), 7, false},
        {Hex("F855CE0100 46 4600"), 7, false},  // the code alone: 46 is its CRC, not a file
        {Hex("F855CE010046"), 7, false},
        // A block is no "F" for its file.
        {Hex("F855CE0800 85 07 0100 0100 0000"), 7, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JudgeBlockReadReply(c.reply).NoSuchFile(c.file), c.noSuchFile)
            << c.reply.toHex(' ').constData();
    }
}

TEST(ScaleReply, BlockReadStatuses) {
    struct Case {
        QByteArray reply;
        BlockReadStatus status;
    };
    const Case cases[] = {
        {{}, BlockReadStatus::NoReply},
        {Hex("F855CE0100"), BlockReadStatus::NoReply},
        {Hex("F855CE010046"), BlockReadStatus::NoSuchBlock},  // 6 bytes, "F": no more fields read
        {Hex("F855CE0100460000"), BlockReadStatus::NoSuchBlock},
        {Hex("F855CE010085"), BlockReadStatus::Malformed},            // not F, but no fields
        {Hex("F855CE0800850103000100"), BlockReadStatus::Malformed},  // cut inside the count
        // Count 4, three data bytes.
        {Hex("F855CE0B00 85 01 0300 0100 0400 AABBCC"), BlockReadStatus::Malformed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JudgeBlockReadReply(c.reply).status, c.status) << c.reply.toHex(' ').constData();
}

TEST(ScaleReply, BlockReadFields) {
    // Block 2 of 3 of file 1, four data bytes, CRC bytes after the data.
    const BlockReadReply block =
        JudgeBlockReadReply(Hex("F855CE0B00 85 01 0300 0200 0400 DEADBEEF 1234"));
    EXPECT_EQ(block.status, BlockReadStatus::Block);
    EXPECT_EQ(block.blockCount, 3);
    EXPECT_EQ(block.data, Hex("DEADBEEF"));
    EXPECT_TRUE(block.Answers(1, 2));
    // It is no answer to another block or another file.
    EXPECT_FALSE(block.Answers(1, 3));
    EXPECT_FALSE(block.Answers(8, 2));

    // An empty block still counts as one; a block count of 0 is passed on as it is.
    const BlockReadReply empty = JudgeBlockReadReply(Hex("F855CE0800 85 01 0000 0700 0000"));
    EXPECT_EQ(empty.status, BlockReadStatus::Block);
    EXPECT_EQ(empty.blockCount, 0);
    EXPECT_TRUE(empty.data.isEmpty());

    // A reply with another code and a wrong header is a block like any other.
    const BlockReadReply odd = JudgeBlockReadReply(Hex("0000000000 43 00 0100 0100 0100 7F"));
    EXPECT_EQ(odd.status, BlockReadStatus::Block);
    EXPECT_EQ(odd.data, Hex("7F"));
}

// A payload of one byte x has the CRC x (the register starts at 0 and only x enters it), and
// "123456789" has BEEF hex.
TEST(ScaleReply, SoundFrames) {
    struct Case {
        QByteArray reply;
        bool sound;
    };
    const Case cases[] = {
        {Hex("F855CE0100 80 8000"), true},
        {Hex("F855CE0100 46 4600"), true},
        {Hex("F855CE0900 313233343536373839 EFBE"), true},
        {Hex("F855CE0100 46 0000"), false},     // CRC
        {Hex("F855CE0100 46 0046"), false},     // CRC bytes swapped
        {Hex("F855CE0100 46 46"), false},       // cut short
        {Hex("F855CE0100 46 4600 00"), false},  // a byte more than the length says
        {Hex("F855CE0200 46 4600"), false},     // length field
        {Hex("F955CE0100 46 4600"), false},     // header
        {Hex("0000000000 46 4600"), false},     // line noise with an "F" at offset 5
        {Hex("F855CE0000 0000"), false},        // no payload
        {{}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSoundFrame(c.reply), c.sound) << c.reply.toHex(' ').constData();
        EXPECT_EQ(JudgeBlockReadReply(c.reply).sound, c.sound) << c.reply.toHex(' ').constData();
    }
    // "F" is read as "F" either way; whether it may be believed is the caller's to decide.
    EXPECT_EQ(JudgeBlockReadReply(Hex("0000000000 46 4600")).status, BlockReadStatus::NoSuchBlock);
}

TEST(ScaleExchange, MissingFrameBytes) {
    struct Case {
        QByteArray received;
        qsizetype missing;
    };
    const Case cases[] = {
        {{}, 0},
        {Hex("F8"), 4},  // a header begun: the length field is still to come
        {Hex("F855CE01"), 1},
        {Hex("F855CE010080"), 2},
        {Hex("F855CE0100808000"), 0},
        {Hex("F855CE010080800000"), 0},  // more than promised
        {Hex("F855CE0804"), 1039 - 5},
        {Hex("F955CE0100"), 0},  // not a frame: judged as it came
        {Hex("F8AA"), 0},
        {Hex("43"), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MissingFrameBytes(c.received), c.missing) << c.received.toHex(' ').constData();
}
