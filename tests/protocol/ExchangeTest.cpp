#include <gtest/gtest.h>

#include "link/ScaleLink.h"
#include "protocol/RequestBuffer.h"
#include "protocol/ScaleCommands.h"
#include "protocol/ScaleExchange.h"
#include "support/Hex.h"
#include "support/ScriptedLink.h"

#include <QElapsedTimer>
#include <QList>

using namespace tarvonix;
using tarvonix::test::Hex;
using tarvonix::test::ScriptedLink;

namespace {

// A 133 reply of block 1 of 1 with three data bytes.
const QByteArray Block = Hex("F855CE0A00 85 01 0100 0100 0300 414243 0000");

}  // namespace

TEST(ScaleExchange, StaleBytesAreDroppedBeforeTheRequest) {
    ScriptedLink link;
    link.waiting = {Hex("F855CE010080"), Hex("8000")};  // a late answer to an earlier request
    link.replies = {{Block}};
    ASSERT_TRUE(SendFrame(link, CommandReadBlock, PutReadBlockRequest(1, 1)));
    EXPECT_EQ(link.written, QList<QByteArray>{Hex("F855CE06008501000001004D57")});
    EXPECT_EQ(ReadReply(link), Block);
}

TEST(ScaleExchange, GathersAFrameFromPieces) {
    struct Case {
        const char* name;
        QList<QByteArray> pieces;  // an empty piece is a read that found nothing
        QByteArray reply;
    };
    const QByteArray promisingMore = Hex("F855CE1A00 85 01 0100 0100 0300 414243 0000");
    const Case cases[] = {
        {"whole at once", {Block}, Block},
        {"two pieces", {Block.first(9), Block.sliced(9)}, Block},
        {"cut inside the header", {Block.first(2), Block.sliced(2, 5), Block.sliced(7)}, Block},
        // Pieces may come at any time within the bound, however long the pause between them.
        {"pauses between pieces", {Block.first(6), {}, {}, {}, Block.sliced(6)}, Block},
        // The length field promises 16 bytes more than ever come: no reply at all.
        {"wrong length field", {promisingMore}, {}},
        {"length field promising less",
         {Hex("F855CE0100 85 01 0100 0100"), Hex("EE")},
         Hex("F855CE0100 85 01 0100 0100")},
        {"not a frame", {Hex("0102"), Hex("0304")}, Hex("0102")},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        ScriptedLink link;
        link.waiting = c.pieces;
        EXPECT_EQ(ReadReply(link, QDeadlineTimer(300)).toHex(' '), c.reply.toHex(' ')) << c.name;
    }
}

TEST(ScaleExchange, AFrameStillShortAtTheBoundOrTheBreakIsNoReply) {
    ScriptedLink link;
    link.waiting = {Block.first(6), Block.sliced(6)};
    EXPECT_TRUE(ReadReply(link, QDeadlineTimer(0)).isEmpty());

    // Each further piece may take the rest of the bound, never more.
    link.waiting = {Block.first(6), Block.sliced(6)};
    EXPECT_EQ(ReadReply(link, QDeadlineTimer(2000)), Block);
    ASSERT_EQ(link.moreBoundsMs.size(), 1);
    EXPECT_LE(link.moreBoundsMs[0], 2000);
    EXPECT_GT(link.moreBoundsMs[0], 200);

    // The scale closes the connection after half a frame.
    struct Closing : ScriptedLink {
        QByteArray ReadOnce(QDeadlineTimer, WholeReplyTest) override {
            broken = true;
            return Block.first(6);
        }
    } closing;
    EXPECT_TRUE(ReadReply(closing, QDeadlineTimer(60000)).isEmpty());
}

TEST(ScaleExchange, ASerialReplyIsJudgedAsTheReadGotIt) {
    ScriptedLink line;
    line.byLength = false;
    line.waiting = {Block.first(9), Block.sliced(9)};
    EXPECT_EQ(ReadReply(line, QDeadlineTimer(2000)), Block.first(9));
    EXPECT_EQ(line.reads, 1);
}

TEST(ScaleExchange, AwaitReplyReadsAgainUntilSomethingArrives) {
    ScriptedLink link;
    link.waiting = {{}, {}, Block};
    EXPECT_EQ(AwaitReply(link, 2000), Block);
    EXPECT_EQ(link.reads, 3);

    ScriptedLink silent;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(AwaitReply(silent, 100).isEmpty());
    EXPECT_GE(clock.elapsed(), 100);
}

TEST(ScaleExchange, ABrokenLinkNeitherSendsNorWaits) {
    ScriptedLink link;
    link.broken = true;
    EXPECT_FALSE(SendFrame(link, CommandOpen, 0));
    EXPECT_TRUE(link.written.isEmpty());
    EXPECT_TRUE(ReadReply(link).isEmpty());
    EXPECT_TRUE(AwaitReply(link, 60000).isEmpty());  // returns at once, not after a minute
    EXPECT_EQ(link.reads, 2);
}
