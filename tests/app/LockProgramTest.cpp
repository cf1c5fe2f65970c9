#include <gtest/gtest.h>
#include <sys/file.h>

#include <QDateTime>

#include "ProgramSupport.h"

using namespace tarvonix::test;

// A lock whose OS-level lock nobody holds does not keep the program out of its folder, whatever
// process it records; one that a process holds does, and so does one that names another
// computer: the refusal says whose it is (and for another computer, which file it is).
TEST(Program, StaleLockIsTakenOverAHeldOneOrOneOfAnotherComputerKept) {
    struct Case {
        const char* name;
        QByteArray lock;
        bool held;  // under this test's flock while the program runs
        int exitCode;
        QString logged;  // what Tv.log says was taken over
        QStringList refusalSays;
    };
    const QString stale = QStringLiteral("Stale Lock Taken Over: ");
    // Process 1 lives, and is maybe another user's.
    const Case cases[] = {
        {"empty", "", false, 0, stale + QStringLiteral("empty"), {}},
        {"unreadable", "\xff\xfe garbage", false, 0, stale + QStringLiteral("unreadable"), {}},
        {"a live process, not held", "1\ntarvonix\n", false, 0, stale + QStringLiteral("of "), {}},
        {"held", "1\ntarvonix\n", true, 2, {}, {QStringLiteral("process 1 (tarvonix)")}},
        {"another computer",
         "4242\ntarvonix\nfar-shop\nanother-host-id\nboot\n",
         false,
         2,
         {},
         {QStringLiteral("process 4242"), QStringLiteral("far-shop")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        folder.Write(QStringLiteral("Scales.txt"), "127.0.14.2\r\n");
        const QString lockPath = folder.File(QStringLiteral("tarvonix.lock"));
        folder.Write(QStringLiteral("tarvonix.lock"), c.lock);
        QFile lock(lockPath);
        // Older than a lock being written: as a power cut leaves one.
        ASSERT_TRUE(lock.open(QIODevice::ReadWrite) &&
                    lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
        if (c.held)
            ASSERT_EQ(flock(lock.handle(), LOCK_EX | LOCK_NB), 0);
        else
            lock.close();
        const ProgramResult result = RunProgram(folder, {});
        lock.close();
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errors.toStdString();
        if (c.exitCode == 0) {
            EXPECT_FALSE(QFile::exists(lockPath));
            // The log says what was taken over, right after it begins.
            const QStringList log = folder.LogLines(QStringLiteral("Tv.log"));
            ASSERT_GE(log.size(), 2);
            EXPECT_TRUE(log[1].startsWith(c.logged)) << log[1].toStdString();
        } else {
            EXPECT_EQ(folder.Read(QStringLiteral("tarvonix.lock")), c.lock);
            for (const QString& part : c.refusalSays + QStringList{folder.Path()})
                EXPECT_TRUE(result.errors.contains(part)) << result.errors.toStdString();
            if (!c.held) {
                EXPECT_TRUE(result.errors.contains(QLatin1Char('"') + lockPath + QLatin1Char('"')))
                    << result.errors.toStdString();
            }
            EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("Tv.log"))));
        }
    }
}
