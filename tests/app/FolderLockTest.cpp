#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <iterator>
#include <latch>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/run/FolderLock.h"
#include "app/system/LockFileAccess.h"
#include "support/Platform.h"

using namespace tarvonix;

namespace {

QString LockPath(const QTemporaryDir& folder) {
    return QDir(folder.path()).filePath(QLatin1String(FolderLockName));
}

// Read as a run reads it: on Windows a held lock refuses an open that does not share its delete
// access, as QFile's does not.
QByteArray Read(const QString& path) {
    const LockFileAccess::Seen seen = LockFileAccess::Read(path);
    return seen.state == LockFileAccess::Seen::Bytes ? seen.bytes : QByteArray("(missing)");
}

// Writes `bytes` as the lock file, its time `age` seconds back.
void PlaceLock(const QString& path, const QByteArray& bytes, int age = 3600) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-age),
                                 QFileDevice::FileModificationTime));
}

// The lines of a lock file as QLockFile writes it for this process: its number first.
QList<QByteArray> OwnLockLines() {
    QTemporaryDir folder;
    QLockFile lock(LockPath(folder));
    if (!lock.tryLock(0))
        return {};
    return Read(LockPath(folder)).split('\n');
}

QByteArray Joined(const QList<QByteArray>& lines) {
    return QByteArray(lines.join('\n'));
}

#ifdef _WIN32
// The number of a process that has ended: this test program run to list no tests. Unless
// `reaped` is true a handle to it stays open, which keeps its number from being reused, as a
// zombie does on Linux; ReapDeadPid closes it.
std::map<qint64, HANDLE> unreaped;

qint64 DeadPid(bool reaped = true) {
    wchar_t self[MAX_PATH * 4];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, DWORD(std::size(self)));
    std::wstring command = L"\"" + std::wstring(self, length) + L"\" --gtest_filter=-*";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                          nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "cannot start a process to end";
        return 0;
    }
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    if (reaped)
        ::CloseHandle(process.hProcess);
    else
        unreaped[qint64(process.dwProcessId)] = process.hProcess;
    return qint64(process.dwProcessId);
}

void ReapDeadPid(qint64 pid) {
    if (const auto found = unreaped.find(pid); found != unreaped.end()) {
        ::CloseHandle(found->second);
        unreaped.erase(found);
    }
}

// Holds the lock file open as a live QLockFile does: not shared for deleting. The sharing mode
// keeps out every other handle, this process's own too, so the holder need not be another one.
class HeldElsewhere {
public:
    explicit HeldElsewhere(const QString& path)
        : handle_(::CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(),
                                GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr,
                                OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL,
                                nullptr)) {}
    ~HeldElsewhere() { Release(); }
    bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }
    qint64 Pid() const { return QCoreApplication::applicationPid(); }
    void Release() {
        if (Held())
            ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

// A process that lives as long as the tests, and that is not this one.
constexpr qint64 LivePid = 4;  // System
#else
// The number of a process that has ended; its exit status taken unless `reaped` is false.
qint64 DeadPid(bool reaped = true) {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    siginfo_t info{};
    waitid(P_PID, id_t(child), &info, reaped ? WEXITED : WEXITED | WNOWAIT);
    return child;
}

void ReapDeadPid(qint64 pid) {
    waitpid(pid_t(pid), nullptr, 0);
}

// Holds the lock file under an flock in a child process, as another run's QLockFile does, until
// released.
class HeldElsewhere {
public:
    explicit HeldElsewhere(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        int ready[2];
        int release[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // Only calls a forked child of a threaded process may make.
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            // A run that looks at the lock holds it for a moment, longer on a busy machine;
            // another run's QLockFile tries again, and so does this one, for up to 5 s.
            char held = 0;
            for (int turn = 0; fd >= 0 && !held && turn < 500; ++turn) {
                held = flock(fd, LOCK_EX | LOCK_NB) == 0;
                const timespec pause{0, 10 * 1000 * 1000};
                if (!held)
                    nanosleep(&pause, nullptr);
            }
            char nothing = 0;
            // Waits until the test lets go; whatever the read gives, the child ends then.
            if (::write(ready[1], &held, 1) == 1 && ::read(release[0], &nothing, 1) < 0)
                _exit(1);
            _exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char held = 0;
        held_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1 && held;
        ::close(ready[0]);
    }
    ~HeldElsewhere() { Release(); }
    bool Held() const { return held_; }
    qint64 Pid() const { return pid_; }
    // The child ends, and its lock with it.
    void Release() {
        if (release_ >= 0)
            ::close(release_);
        release_ = -1;
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
        pid_ = -1;
        held_ = false;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// A process that lives as long as the tests, and that is not this one: maybe another user's.
constexpr qint64 LivePid = 1;
#endif

}  // namespace

// A lock file whose OS-level lock nobody holds is taken over, whatever process number it records,
// and the log is told what it was; one of another computer is kept, and the refusal says whose it
// is.
TEST(FolderLock, StaleLocksAreTakenOverOthersKept) {
    const QList<QByteArray> own = OwnLockLines();
    ASSERT_GE(own.size(), 5);
    const QByteArray ownPid = QByteArray::number(QCoreApplication::applicationPid());
    ASSERT_EQ(own[0], ownPid);
    const QByteArray deadPid = QByteArray::number(DeadPid());
    const QByteArray zombiePid = QByteArray::number(DeadPid(false));
    const auto with = [&own](std::initializer_list<std::pair<int, QByteArray>> changes) {
        QList<QByteArray> lines = own;
        for (const auto& [index, text] : changes)
            lines[index] = text;
        return Joined(lines);
    };
    struct Case {
        const char* name;
        QByteArray content;
        QString takenOver;  // empty when the lock is kept
        QStringList refusalSays;
    };
    const QString stale = QStringLiteral("Stale Lock Taken Over: ");
    const QString dead = stale + QStringLiteral("of dead process ");
    const Case cases[] = {
        {"empty", "", stale + QStringLiteral("empty"), {}},
        {"garbage",
         QByteArray("\xff\xfe\x00\x01garbage", 11),
         stale + QStringLiteral("unreadable"),
         {}},
        {"not a number first", "tarvonix\nvm\n", stale + QStringLiteral("unreadable"), {}},
        {"cut in its first line", ownPid, stale + QStringLiteral("unreadable"), {}},
        {"dead process", with({{0, deadPid}}), dead + QString::fromLatin1(deadPid), {}},
        {"ended, not yet waited for",
         with({{0, zombiePid}}),
         dead + QString::fromLatin1(zombiePid),
         {}},
        {"before a restart",
         with({{4, "another-boot"}}),
         dead + QString::fromLatin1(ownPid) + QStringLiteral(" (from before a restart)"),
         {}},
        {"number now of another program",
         with({{1, "not-this-program"}}),
         dead + QString::fromLatin1(ownPid) + QStringLiteral(" (its number is now "),
         {}},
        {"live process, not held",
         Joined(own),
         stale + QStringLiteral("of process ") + QString::fromLatin1(ownPid) +
             QStringLiteral(", not held"),
         {}},
        // The number came to a process whose program may not be readable: another user's.
        {"live process of another user, not held",
         with({{0, QByteArray::number(LivePid)}}),
         stale + QStringLiteral("of "),
         {}},
        {"another computer",
         with({{0, deadPid}, {2, "far-shop"}, {3, "another-host-id"}}),
         {},
         {QStringLiteral("process ") + QString::fromLatin1(deadPid), QStringLiteral("far-shop"),
          QStringLiteral("if far-shop runs no tarvonix, remove that file")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = LockPath(folder);
        PlaceLock(path, c.content);
        FolderLock lock(folder.path());
        const bool taken = lock.Take();
        EXPECT_EQ(taken, !c.takenOver.isEmpty()) << lock.Refusal().toStdString();
        if (taken) {
            EXPECT_TRUE(lock.TakenOver().startsWith(c.takenOver)) << lock.TakenOver().toStdString();
            EXPECT_TRUE(Read(path).startsWith(ownPid + '\n'));
            FolderLock second(folder.path());
            EXPECT_FALSE(second.Take());
            EXPECT_TRUE(second.TakenOver().isEmpty());
        } else {
            EXPECT_TRUE(lock.TakenOver().isEmpty());
            EXPECT_EQ(Read(path), c.content);
            for (const QString& part : c.refusalSays + QStringList{folder.path()})
                EXPECT_TRUE(lock.Refusal().contains(part)) << lock.Refusal().toStdString();
        }
    }
    ReapDeadPid(zombiePid.toLongLong());
}

TEST(FolderLock, ALockWithoutAFileBeforeIsTakenQuietly) {
    QTemporaryDir folder;
    FolderLock lock(folder.path());
    ASSERT_TRUE(lock.Take());
    EXPECT_TRUE(lock.TakenOver().isEmpty());
}

// The refusal for another computer names the lock file: the one thing a person may remove.
TEST(FolderLock, TheRefusalForAnotherComputerNamesTheLockFile) {
    QTemporaryDir folder;
    PlaceLock(LockPath(folder), "4242\ntarvonix\nfar-shop\nanother-host-id\nboot\n");
    FolderLock lock(folder.path());
    ASSERT_FALSE(lock.Take());
    EXPECT_TRUE(lock.Refusal().contains(QLatin1Char('"') + LockPath(folder) + QLatin1Char('"')))
        << lock.Refusal().toStdString();
}

// A run removes its own lock file only, and while it still holds it: one removed by hand and made
// anew by another run stays that run's.
TEST(FolderLock, ARunRemovesOnlyItsOwnLockFile) {
    SKIP_ON_WINDOWS("a lock file held there cannot be removed by hand");
    QTemporaryDir folder;
    auto first = std::make_unique<FolderLock>(folder.path());
    ASSERT_TRUE(first->Take());
    ASSERT_TRUE(QFile::remove(LockPath(folder)));
    auto second = std::make_unique<FolderLock>(folder.path());
    ASSERT_TRUE(second->Take());
    first.reset();
    EXPECT_TRUE(Read(LockPath(folder))
                    .startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
    FolderLock third(folder.path());
    EXPECT_FALSE(third.Take());
    second.reset();
    EXPECT_FALSE(QFile::exists(LockPath(folder)));
}

// Something else in the lock's place is not followed, judged or removed: the run is refused.
TEST(FolderLock, ALinkOrAFolderInPlaceOfTheLockIsRefusedAndLeft) {
    for (const bool link : {true, false}) {
#ifdef _WIN32
        if (link)
            continue;  // skipped below
#endif
        QTemporaryDir folder;
        QTemporaryDir outside;
        const QString target = QDir(outside.path()).filePath(QStringLiteral("target"));
        PlaceLock(target, "garbage");
        if (link)
            ASSERT_TRUE(QFile::link(target, LockPath(folder)));
        else
            ASSERT_TRUE(QDir().mkdir(LockPath(folder)));
        FolderLock lock(folder.path());
        EXPECT_FALSE(lock.Take()) << link;
        EXPECT_TRUE(lock.Refusal().contains(QStringLiteral("cannot be locked")))
            << lock.Refusal().toStdString();
        EXPECT_EQ(QFileInfo(LockPath(folder)).isSymLink(), link);
        EXPECT_EQ(QFileInfo(LockPath(folder)).isDir(), !link);
        EXPECT_EQ(Read(target), "garbage");
    }
    SKIP_ON_WINDOWS("the case of a symbolic link: QFile::link makes a shortcut there");
}

// Whatever a lock file says, one that another process holds under its OS-level lock is never
// removed: a live lock, or one being written. The refusal names the process it records. Let go,
// the same file is stale.
TEST(FolderLock, AHeldLockIsNeverTakenOver) {
    const QList<QByteArray> own = OwnLockLines();
    ASSERT_GE(own.size(), 5);
    const auto recording = [&own](qint64 pid) {
        QList<QByteArray> lines = own;
        lines[0] = QByteArray::number(pid);
        return Joined(lines);
    };
    const qint64 deadPid = DeadPid();
    struct Case {
        const char* name;
        qint64 pid;  // recorded; 0 for none, -1 for the holder's
        QByteArray content;
    };
    const Case cases[] = {
        {"empty", 0, ""},
        {"garbage", 0, "garbage"},
        {"dead process", deadPid, QByteArray::number(deadPid) + "\ntarvonix\n"},
        {"live process", LivePid, recording(LivePid)},
        {"its holder", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = LockPath(folder);
        PlaceLock(path, "");
        HeldElsewhere held(path);
        ASSERT_TRUE(held.Held());
        const qint64 pid = c.pid < 0 ? held.Pid() : c.pid;
        const QByteArray content = c.pid < 0 ? recording(pid) : c.content;
        PlaceLock(path, content);  // in place: the holder keeps its lock on the same file
        FolderLock lock(folder.path());
        EXPECT_FALSE(lock.Take());
        EXPECT_TRUE(lock.Refusal().contains(QStringLiteral("in use by another run")))
            << lock.Refusal().toStdString();
        if (pid > 0) {
            EXPECT_TRUE(lock.Refusal().contains(QStringLiteral("process %1").arg(pid)))
                << lock.Refusal().toStdString();
        }
        EXPECT_EQ(Read(path), content);

        held.Release();
        FolderLock after(folder.path());
        EXPECT_TRUE(after.Take()) << after.Refusal().toStdString();
        EXPECT_TRUE(after.TakenOver().startsWith(QStringLiteral("Stale Lock Taken Over: ")));
    }

    // Held by QLockFile in this very process.
    QTemporaryDir folder;
    QLockFile other(LockPath(folder));
    ASSERT_TRUE(other.tryLock(0));
    FolderLock lock(folder.path());
    EXPECT_FALSE(lock.Take());
    EXPECT_TRUE(lock.Refusal().contains(
        QStringLiteral("process %1").arg(QCoreApplication::applicationPid())))
        << lock.Refusal().toStdString();
    EXPECT_TRUE(other.isLocked());
    EXPECT_TRUE(QFile::exists(LockPath(folder)));
}

// QLockFile makes its file empty, then locks and fills it: a young empty lock is waited for.
// Locked and filled, it is the live lock it is; left empty, it is taken once old enough to be a
// leftover.
TEST(FolderLock, AFreshEmptyLockIsWaitedFor) {
    QTemporaryDir filled;
    PlaceLock(LockPath(filled), "", 0);
    const QByteArray live = Joined(OwnLockLines());
    std::unique_ptr<HeldElsewhere> holder;
    std::thread writer([&] {
        QThread::msleep(300);
        holder = std::make_unique<HeldElsewhere>(LockPath(filled));
        QFile file(LockPath(filled));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append) ||
            file.write(live) != live.size() || !file.flush())
            ADD_FAILURE() << "the live lock could not be written";
    });
    FolderLock first(filled.path());
    EXPECT_FALSE(first.Take());
    writer.join();
    EXPECT_TRUE(holder->Held());
    EXPECT_EQ(Read(LockPath(filled)), live);

    QTemporaryDir left;
    PlaceLock(LockPath(left), "", 0);
    FolderLock second(left.path());
    EXPECT_TRUE(second.Take()) << second.Refusal().toStdString();
    EXPECT_EQ(second.TakenOver(), QStringLiteral("Stale Lock Taken Over: empty"));
}

// Runs that start together over a stale lock: exactly one gets the folder.
TEST(FolderLock, OneOfManyAtOnceTakesAStaleLock) {
    const QByteArray dead = QByteArray::number(DeadPid()) + "\ntarvonix\n";
    const QByteArray live = QByteArray::number(LivePid) + "\ntarvonix\n";
    for (const QByteArray& content : {QByteArray(), QByteArray("garbage"), dead, live}) {
        for (int round = 0; round < 5; ++round) {
            QTemporaryDir folder;
            PlaceLock(LockPath(folder), content);
            constexpr int runs = 6;
            std::vector<std::unique_ptr<FolderLock>> locks;
            for (int i = 0; i < runs; ++i)
                locks.push_back(std::make_unique<FolderLock>(folder.path()));
            std::latch start(runs);
            std::atomic<int> taken = 0;
            std::vector<std::thread> threads;
            for (int i = 0; i < runs; ++i) {
                threads.emplace_back([&, i] {
                    start.arrive_and_wait();
                    if (locks[size_t(i)]->Take())
                        ++taken;
                });
            }
            for (std::thread& thread : threads)
                thread.join();
            EXPECT_EQ(taken.load(), 1) << content.constData();
        }
    }
}
