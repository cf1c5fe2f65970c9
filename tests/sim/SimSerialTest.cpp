/*
 * Runs the simulator on a pseudo-terminal and talks to it as a program on a serial line would. The
 * fixture's temporary directory holds both the scale's files and the COM1 link, Args puts the
 * shared options before a test's own, and Line opens the link and exchanges bytes. The simulator
 * must be started before a Line is opened, because the link is there only while it runs.
 */
#include "support/SimProcess.h"
#include "support/Platform.h"

#include "protocol/ScaleFrame.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

namespace tarvonix {
namespace {

// The simulator answers a 128 with the same eight bytes, so this serves as both request and
// expected reply.
const QByteArray Open = QByteArray::fromHex("F855CE0100808000");
const QByteArray Discover = QByteArray::fromHex("F855CE0100000000");
const QByteArray ReadProducts1 = QByteArray::fromHex("F855CE06008501000001004D57");

#ifdef _WIN32
// No pseudo-terminals there: the tests skip before a line is opened.
class Line {
public:
    explicit Line(const QString&) {}
    bool IsOpen() const { return false; }
    void Write(const QByteArray&) {}
    QByteArray Exchange(const QByteArray&, qsizetype, int = 3000) { return {}; }
};
#else
// The other side of the simulator's line, opened the plain POSIX way a program would.
class Line {
public:
    explicit Line(const QString& path) {
        // O_NOCTTY keeps the line from becoming the controlling terminal of the test process.
        fd_ = open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY);
        termios settings{};
        if (fd_ >= 0 && tcgetattr(fd_, &settings) == 0) {
            // Without raw mode the terminal layer could echo bytes, translate some of them and
            // hold input back until a line end, which would spoil binary frames.
            cfmakeraw(&settings);
            tcsetattr(fd_, TCSANOW, &settings);
        }
    }
    ~Line() {
        if (fd_ >= 0)
            close(fd_);
    }
    bool IsOpen() const { return fd_ >= 0; }

    void Write(const QByteArray& bytes) {
        // A failure here returns from Write only; Exchange still goes on to read.
        ASSERT_EQ(write(fd_, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    // Reads until `size` bytes came or `timeoutMs` passed.
    QByteArray Read(qsizetype size, int timeoutMs = 3000) {
        QByteArray bytes;
        const QDeadlineTimer deadline(timeoutMs);
        while (bytes.size() < size && !deadline.hasExpired()) {
            pollfd p{fd_, POLLIN, 0};
            // Each wait gets only what is left of the time, so many small pieces cannot stretch
            // the whole read past `timeoutMs`. A timeout or an error ends it with the bytes
            // gathered so far.
            if (poll(&p, 1, int(deadline.remainingTime())) <= 0)
                break;
            char buffer[4096];
            // Takes whatever is there, so the result may be longer than `size`, and surplus bytes
            // show up in the comparisons.
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        return bytes;
    }
    QByteArray Exchange(const QByteArray& request, qsizetype size, int timeoutMs = 3000) {
        Write(request);
        return Read(size, timeoutMs);
    }

private:
    int fd_ = -1;
};
#endif

class SimSerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_ON_WINDOWS(NotOnWindows::PseudoTerminal);
        ASSERT_TRUE(dir_.isValid());
    }
    QString LinePath() const { return dir_.filePath(QStringLiteral("COM1")); }
    QStringList Args(QStringList more) const {
        return QStringList{QStringLiteral("--no-tcp"), QStringLiteral("--files"), dir_.path(),
                           QStringLiteral("--serial"), LinePath()} +
               more;
    }

    // Belongs to the fixture, so it outlives the simulator that a test body starts on it.
    QTemporaryDir dir_;
};

TEST_F(SimSerialTest, ServesTheProtocolOnAPseudoTerminal) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start(Args({QStringLiteral("--mode"), QStringLiteral("2")})));
    ASSERT_TRUE(QFileInfo(LinePath()).isSymLink());
    {
        Line line(LinePath());
        ASSERT_TRUE(line.IsOpen());
        const QByteArray discovery = line.Exchange(Discover, 34);
        // Must stop the test on failure, since byte 16, the mode, is read next.
        ASSERT_EQ(discovery.size(), 34);
        EXPECT_EQ(discovery[16], 2);

        // Three bytes end before the length field, and the pause lets the simulator see them on
        // their own.
        line.Write(Open.left(3));
        QThread::msleep(30);
        EXPECT_EQ(line.Exchange(Open.mid(3), 8), Open) << "gathered from two pieces";
        // The directory holds no Products.dat, so the answer is an "F" that names the file: 5 + 1
        // + 1 + 2 = 9 bytes, with the code at offset 5.
        EXPECT_EQ(line.Exchange(ReadProducts1, 9).mid(5, 1), "F");
    }
    {
        Line again(LinePath());
        EXPECT_EQ(again.Exchange(Open, 8), Open) << "the line serves the next program too";
    }
    EXPECT_EQ(sim.Stop(), 0);
    // exists() follows a link and is false for one whose target is gone, so isSymLink() is needed
    // to catch a link left behind.
    EXPECT_FALSE(QFileInfo::exists(LinePath()) || QFileInfo(LinePath()).isSymLink());
}

TEST_F(SimSerialTest, DropAfterKeepsQuietUntilTheNextExchange) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start(Args({QStringLiteral("--drop-after"), QStringLiteral("1")})));
    Line line(LinePath());
    ASSERT_TRUE(line.IsOpen());
    EXPECT_EQ(line.Exchange(Open, 8), Open);
    // A serial line has no connection to drop, so the fault shows as silence; the next 128 starts
    // the count again.
    EXPECT_TRUE(line.Exchange(ReadProducts1, 8, 500).isEmpty());
    EXPECT_EQ(line.Exchange(Open, 8), Open);
    EXPECT_EQ(sim.Stop(), 0);
}

TEST_F(SimSerialTest, BaudPacesTheOutput) {
    QFile products(dir_.filePath(QStringLiteral("Products.dat")));
    ASSERT_TRUE(products.open(QIODevice::WriteOnly));
    products.write(QByteArray(1000, 'p'));
    // Closing writes out what is buffered, so the simulator finds the full 1000 bytes.
    products.close();
    SimProcess sim;
    ASSERT_TRUE(sim.Start(Args({QStringLiteral("--baud"), QStringLiteral("19200"),
                                QStringLiteral("--block"), QStringLiteral("1000")})));
    Line line(LinePath());
    ASSERT_TRUE(line.IsOpen());
    QElapsedTimer clock;
    clock.start();
    // 1015 bytes at 1920 bytes a second take about 530 ms on a real line.
    EXPECT_EQ(line.Exchange(ReadProducts1, 1015).size(), 1015);
    // Only a lower bound is checked: unpaced output would come far sooner, while a busy machine
    // may be later.
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_EQ(sim.Stop(), 0);
}

}  // namespace
}  // namespace tarvonix
