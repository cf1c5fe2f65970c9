#include <gtest/gtest.h>

#include <QDateTime>

#include "ProgramSupport.h"

using namespace tarvonix::test;

// A lock no run can be holding does not keep the program out of its folder; one that names
// another computer does, and the refusal says whose it is and which file it is.
TEST(Program, StaleLockIsTakenOverALockOfAnotherComputerKept) {
    struct Case {
        const char* name;
        QByteArray lock;
        int exitCode;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"unreadable", "\xff\xfe garbage", 0},
        {"another computer", "4242\ntarvonix\nfar-shop\nanother-host-id\nboot\n", 2},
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
        lock.close();
        const ProgramResult result = RunProgram(folder, {});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errors.toStdString();
        if (c.exitCode == 0) {
            EXPECT_FALSE(QFile::exists(lockPath));
            // The log says what was taken over, right after it begins.
            const QStringList log = folder.LogLines(QStringLiteral("Tv.log"));
            ASSERT_GE(log.size(), 2);
            EXPECT_EQ(log[1], QStringLiteral("Stale Lock Taken Over: ") + QLatin1String(c.name));
        } else {
            EXPECT_EQ(folder.Read(QStringLiteral("tarvonix.lock")), c.lock);
            EXPECT_TRUE(result.errors.contains(QStringLiteral("process 4242")) &&
                        result.errors.contains(QStringLiteral("far-shop")) &&
                        result.errors.contains(QLatin1Char('"') + lockPath + QLatin1Char('"')))
                << result.errors.toStdString();
            EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("Tv.log"))));
        }
    }
}
