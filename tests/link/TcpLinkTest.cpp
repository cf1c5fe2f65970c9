#include <gtest/gtest.h>

#include "link/TcpLink.h"
#include "protocol/ScaleCommands.h"
#include "protocol/ScaleExchange.h"
#include "protocol/ScaleReply.h"
#include "support/Hex.h"
#include "support/Scale.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

using namespace tarvonix;
using tarvonix::test::Hex;

namespace {

QByteArray Pattern(qsizetype size) {
    QByteArray bytes(size, '\0');
    // The values repeat every 251 bytes, which does not divide the block size, so data taken from
    // a wrong block shows: byte 0 is 0, but byte 1024 is 1024 * 13 % 251 = 9.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 13 % 251);
    return bytes;
}

// Command 128, then block 1 of file 1; the judged reply of the block.
BlockReadReply OpenAndReadFirstBlock(TcpLink& link) {
    // These checks are EXPECT_ because the ASSERT_ macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_TRUE(SendFrame(link, CommandOpen, 0));
    EXPECT_GE(ReadReply(link).size(), MinimumReplySize);
    EXPECT_TRUE(SendFrame(link, CommandReadBlock, PutReadBlockRequest(1, 1)));
    return JudgeBlockReadReply(ReadReply(link));
}

// A scale played by a plain server in the test, so that it answers exactly when the test wants.
struct PlayedScale {
    QTcpServer server;
    TcpLink link;
    QTcpSocket* scale = nullptr;

    // Listens on `address` and connects the link to it; false when either fails.
    bool Connect(const QString& address) {
        if (!server.listen(QHostAddress(address), ScalePort) || !link.Connect(address) ||
            !server.waitForNewConnection(3000))
            return false;
        scale = server.nextPendingConnection();
        return scale != nullptr;
    }
};

}  // namespace

TEST(TcpLink, ExchangesFramesWithTheSimulator) {
    test::Scale sim(QStringLiteral("127.0.1.1"));
    test::WriteFile(sim.File(QStringLiteral("Products.dat")), Pattern(1500));
    ASSERT_TRUE(sim.Start({}));

    TcpLink link;
    ASSERT_TRUE(link.Connect(QStringLiteral("127.0.1.1")));
    const BlockReadReply block = OpenAndReadFirstBlock(link);
    EXPECT_EQ(block.status, BlockReadStatus::Block);
    // 1500 bytes make one block of 1024 and one of 476.
    EXPECT_EQ(block.blockCount, 2);
    EXPECT_EQ(block.data, Pattern(1500).first(1024));

    // Block 3 is the first one past the end of the two-block file.
    EXPECT_TRUE(SendFrame(link, CommandReadBlock, PutReadBlockRequest(1, 3)));
    EXPECT_EQ(JudgeBlockReadReply(ReadReply(link)).status, BlockReadStatus::NoSuchBlock);

    link.Close();
    EXPECT_FALSE(link.IsConnected());
    EXPECT_TRUE(link.IsBroken());
}

TEST(TcpLink, GathersAReplySentInTwoPieces) {
    test::Scale sim(QStringLiteral("127.0.1.2"));
    test::WriteFile(sim.File(QStringLiteral("Products.dat")), Pattern(900));
    ASSERT_TRUE(sim.Start({QStringLiteral("--split")}));

    TcpLink link;
    ASSERT_TRUE(link.Connect(QStringLiteral("127.0.1.2")));
    const BlockReadReply block = OpenAndReadFirstBlock(link);
    EXPECT_EQ(block.status, BlockReadStatus::Block);
    // 900 bytes fit in one block, so the reply holds the whole file. With header, fields and CRC
    // it is 915 bytes, and a read that stopped at the first piece would fail here.
    EXPECT_EQ(block.data, Pattern(900));
}

TEST(TcpLink, ASilentScaleEndsTheReplyWaitAfterTwoSeconds) {
    test::Scale sim(QStringLiteral("127.0.1.3"));
    ASSERT_TRUE(sim.Start({QStringLiteral("--silent-after"), QStringLiteral("1")}));

    TcpLink link;
    ASSERT_TRUE(link.Connect(QStringLiteral("127.0.1.3")));
    ASSERT_TRUE(SendFrame(link, CommandOpen, 0));
    EXPECT_FALSE(ReadReply(link).isEmpty());
    ASSERT_TRUE(SendFrame(link, CommandErase, PutEraseRequest(FileMask(1))));
    // The clock starts after the request is sent, so it times the reply wait alone. The bounds
    // leave 100 ms for timer rounding below two seconds and ample room for a busy machine above.
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(ReadReply(link).isEmpty());
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_FALSE(link.IsBroken());  // silent, not broken
}

TEST(TcpLink, ADroppedConnectionStaysBrokenWithoutWaiting) {
    test::Scale sim(QStringLiteral("127.0.1.4"));
    ASSERT_TRUE(sim.Start({QStringLiteral("--drop-after"), QStringLiteral("1")}));

    TcpLink link;
    ASSERT_TRUE(link.Connect(QStringLiteral("127.0.1.4")));
    ASSERT_TRUE(SendFrame(link, CommandOpen, 0));
    EXPECT_GE(ReadReply(link).size(), MinimumReplySize);  // answered, then dropped

    // The result is not checked: the socket may still accept this write before the link has
    // noticed the drop. The read after it must find the break.
    SendFrame(link, CommandReadBlock, PutReadBlockRequest(1, 1));
    EXPECT_TRUE(ReadReply(link).isEmpty());
    EXPECT_TRUE(link.IsBroken());

    QElapsedTimer clock;
    clock.start();
    // Three waits of 2000 ms would take six seconds if the link still waited, so staying under one
    // second shows that each call returns at once.
    for (int request = 0; request < 3; ++request) {
        EXPECT_FALSE(SendFrame(link, CommandReadBlock, PutReadBlockRequest(1, 1)));
        EXPECT_TRUE(AwaitReply(link, 2000).isEmpty());
    }
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(link.IsBroken());
}

TEST(TcpLink, ConnectFailsWhenNoScaleListens) {
    TcpLink link;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(link.Connect(QStringLiteral("127.0.1.5")));
    // The bound leaves room for a full connect timeout, so the test passes whether the system
    // refuses at once or lets the attempt run out.
    EXPECT_LT(clock.elapsed(), ConnectTimeoutMs + 1000);
    EXPECT_TRUE(link.IsBroken());
    EXPECT_FALSE(SendFrame(link, CommandOpen, 0));
    EXPECT_TRUE(ReadReply(link).isEmpty());
}

TEST(TcpLink, BytesWaitingBeforeARequestAreDropped) {
    PlayedScale played;
    ASSERT_TRUE(played.Connect(QStringLiteral("127.0.1.6")));
    TcpLink& link = played.link;
    QTcpSocket* scale = played.scale;

    scale->write(Hex("F855CE0100800000"));  // a late answer to an earlier request
    ASSERT_TRUE(scale->waitForBytesWritten(1000));
    QThread::msleep(50);

    ASSERT_TRUE(SendFrame(link, CommandOpen, 0));
    ASSERT_TRUE(scale->waitForReadyRead(2000));
    EXPECT_EQ(scale->readAll(), Hex("F855CE0100808000"));
    const QByteArray reply = Hex("F855CE0100818100");
    scale->write(reply);
    ASSERT_TRUE(scale->waitForBytesWritten(1000));
    EXPECT_EQ(ReadReply(link).toHex(' '), reply.toHex(' '));
}

// A close the link has already seen, as here while it dropped a late answer, counts only at the
// next read: the request that meets it is the one left unanswered, as when the close comes a
// moment later.
TEST(TcpLink, AClosedConnectionCountsAtTheReadThatFindsNothing) {
    PlayedScale played;
    ASSERT_TRUE(played.Connect(QStringLiteral("127.0.1.7")));
    TcpLink& link = played.link;
    QTcpSocket* scale = played.scale;
    link.DiscardInput();
    ASSERT_TRUE(SendFrame(link, CommandOpen, 0));
    ASSERT_TRUE(link.ReadOnce(QDeadlineTimer(50), nullptr).isEmpty());  // no answer in time

    scale->write(Hex("F855CE0100808000"));  // late, and then the scale hangs up
    ASSERT_TRUE(scale->waitForBytesWritten(1000));
    scale->disconnectFromHost();
    QThread::msleep(100);
    link.DiscardInput();  // drops the late answer and meets the close

    EXPECT_FALSE(link.IsBroken());
    EXPECT_TRUE(SendFrame(link, CommandOpen, 0));
    EXPECT_TRUE(ReadReply(link).isEmpty());
    EXPECT_TRUE(link.IsBroken());
}
