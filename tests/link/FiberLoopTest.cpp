// Fibers on one thread: they take turns at their waits, keep their own data, and hand on what
// went wrong.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <stdexcept>

#include "link/FiberLoop.h"
#include "link/TcpLink.h"

using namespace tarvonix;

TEST(FiberLoop, FibersTakeTurnsAtTheirPausesAndKeepTheirOwnData) {
    FiberLocal<int> mine;
    QList<QString> steps;
    FiberLoop loop;
    for (const int id : {1, 2}) {
        loop.Add([&, id] {
            mine.Get() = id * 10;
            for (int step = 0; step < 3; ++step) {
                steps << QStringLiteral("%1.%2").arg(id).arg(step);
                PauseHere(1);
                // The other fiber set its own value meanwhile.
                EXPECT_EQ(mine.Get(), id * 10);
            }
        });
    }
    mine.Get() = 7;  // the thread's own, outside every fiber
    loop.Run();
    EXPECT_EQ(mine.Get(), 7);
    // Each ran its steps in order, and neither ran all of its steps before the other began.
    ASSERT_EQ(steps.size(), 6);
    EXPECT_LT(steps.indexOf(QStringLiteral("2.0")), steps.indexOf(QStringLiteral("1.2")));
    EXPECT_LT(steps.indexOf(QStringLiteral("1.0")), steps.indexOf(QStringLiteral("2.2")));
    EXPECT_LT(steps.indexOf(QStringLiteral("1.0")), steps.indexOf(QStringLiteral("1.1")));
}

TEST(FiberLoop, AWaitEndsAtItsBoundWhenNothingWakesIt) {
    FiberLoop loop;
    bool expired = false;
    loop.Add([&] {
        const QDeadlineTimer bound(20);
        while (!bound.hasExpired())
            FiberLoop::Current()->Suspend(bound);
        expired = bound.hasExpired();
    });
    loop.Run();
    EXPECT_TRUE(expired);
}

TEST(FiberLoop, AnExceptionLeavesRunAfterTheOtherFibersEnded) {
    FiberLoop loop;
    bool otherEnded = false;
    loop.Add([] {
        PauseHere(1);
        throw std::runtime_error("from a fiber");
    });
    loop.Add([&] {
        PauseHere(30);
        otherEnded = true;
    });
    EXPECT_THROW(loop.Run(), std::runtime_error);
    EXPECT_TRUE(otherEnded);
}

// A link waiting for its reply lets the thread's other fibers run: here the one that answers it.
// A link that blocked the thread would wait out its whole time and read nothing.
TEST(FiberLoop, ALinkWaitingForItsReplyLetsTheOtherFibersRun) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    QByteArray reply;
    FiberLoop loop;
    loop.Add([&] {
        TcpLink link;
        ASSERT_TRUE(link.Connect(QStringLiteral("127.0.0.1"), port));
        reply = link.ReadOnce(QDeadlineTimer(30000), nullptr);
        link.Close();
    });
    loop.Add([&] {
        QTcpSocket* peer = nullptr;
        for (const QDeadlineTimer bound(30000); peer == nullptr && !bound.hasExpired();) {
            PauseHere(5);
            peer = server.nextPendingConnection();
        }
        ASSERT_NE(peer, nullptr);
        PauseHere(20);  // the link is waiting by now
        peer->write("reply");
        peer->flush();
        PauseHere(20);
    });
    loop.Run();
    EXPECT_EQ(reply, QByteArray("reply"));
}
