#include <gtest/gtest.h>

#include "data/IniFile.h"
#include "link/SerialLink.h"
#include "link/SerialPort.h"
#include "protocol/ScaleCommands.h"
#include "protocol/ScaleExchange.h"
#include "protocol/ScaleFrame.h"
#include "support/Hex.h"
#include "support/Platform.h"

#include <QElapsedTimer>
#include <QSerialPort>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>
#endif

#include <chrono>
#include <thread>

using namespace tarvonix;
using namespace std::chrono_literals;
using tarvonix::test::Hex;

namespace {

// One pseudo-terminal: the port layer opens the device at `path`, the test plays the scale on
// the master side.
struct Pty {
    int master = -1;
    QString path;
};

#ifdef _WIN32
// No pseudo-terminals there: the tests that would use these skip first.
void WriteAll(int, const QByteArray&) {}
QByteArray ReadAtMost(int, qsizetype, int) {
    return {};
}
#else
Pty OpenPty() {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return {};
    close(slave);  // the port layer opens it
    return {master, QString::fromLocal8Bit(name)};
}

void WriteAll(int fd, const QByteArray& bytes) {
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (n <= 0)
            return;
        at += n;
    }
}

// Up to `count` bytes from `fd`, giving up after `timeoutMs` without any.
QByteArray ReadAtMost(int fd, qsizetype count, int timeoutMs) {
    QByteArray bytes;
    while (bytes.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            break;
        char buffer[4096];
        const ssize_t n =
            read(fd, buffer, std::min<qsizetype>(sizeof buffer, count - bytes.size()));
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}
#endif

QByteArray AllByteValues(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 7 % 256);
    return bytes;
}

// COM1 and COM2 are pseudo-terminals, COM3 to COM9 are disabled, so nothing here can reach a
// real serial device. The names are written in mixed case on purpose. On Windows all nine are
// disabled, and the tests that need a line skip.
class SerialPortTest : public testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        QByteArray ini = "[Ports]\r\n";
        for (int n = 1; n <= PortCount; ++n)
            ini += "COM" + QByteArray::number(n) + "=\r\n";
        LoadPortMap(IniFile::Parse(ini));
#else
        com1_ = OpenPty();
        com2_ = OpenPty();
        ASSERT_GE(com1_.master, 0);
        ASSERT_GE(com2_.master, 0);
        QByteArray ini = "[pOrTs]\r\ncom1=" + com1_.path.toLocal8Bit() +
                         "\r\nCom2 = " + com2_.path.toLocal8Bit() + "\r\n";
        for (int n = 3; n <= PortCount; ++n)
            ini += "COM" + QByteArray::number(n) + "=\r\n";
        LoadPortMap(IniFile::Parse(ini));
#endif
    }
    void TearDown() override {
        ClosePort();
        LoadPortMap(IniFile());
#ifndef _WIN32
        close(com1_.master);
        close(com2_.master);
#endif
    }
    bool Open(int number) {
        PortNumber = number;
        return OpenPort(PortQueueSize, PortQueueSize, PortBaudRate);
    }

    Pty com1_;
    Pty com2_;
};

}  // namespace

TEST(SerialAddress, OnlyComAndADigitNamesAPort) {
    const struct {
        const char16_t* address;
        bool serial;
    } cases[] = {
        {u"COM2", true},           {u"COM0", true},       {u"COM12", true}, {u"COM3 x", true},
        {u"Cashier-scale", false}, {u"Cash1", false},     {u"com3", false}, {u"COM", false},
        {u"COMX", false},          {u"C", false},         {u"", false},     {u"10.0.0.5", false},
        {u" COM3", false},         {u"COM\u0663", false},  // an Arabic-Indic three
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSerialAddress(QStringView(c.address)), c.serial)
            << QString::fromUtf16(c.address).toStdString();
}

TEST_F(SerialPortTest, SilentLineReturnsNothingAfterAboutOneSecond) {
    SKIP_ON_WINDOWS(NotOnWindows::PseudoTerminal);
    ASSERT_TRUE(Open(1));
    QByteArray data("left over");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ReadPort(data), 0);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_LT(clock.elapsed(), 1800);
}

TEST_F(SerialPortTest, ABurstOf2500BytesIsRead2000ThenTheRest) {
    SKIP_ON_WINDOWS(NotOnWindows::PseudoTerminal);
    ASSERT_TRUE(Open(1));
    const QByteArray burst = AllByteValues(2500);
    WriteAll(com1_.master, burst);
    QByteArray first;
    QByteArray second;
    EXPECT_EQ(ReadPort(first), 2000);
    EXPECT_EQ(ReadPort(second), 500);
    EXPECT_EQ(first + second, burst);  // every byte value passes unchanged
}

TEST_F(SerialPortTest, AReadEndsAHundredMillisecondsAfterTheLastByte) {
    SKIP_ON_WINDOWS(NotOnWindows::PseudoTerminal);
    ASSERT_TRUE(Open(1));
    std::thread scale([&] {
        WriteAll(com1_.master, "abc");
        std::this_thread::sleep_for(400ms);
        WriteAll(com1_.master, "def");
    });
    QByteArray first;
    QByteArray second;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ReadPort(first), 3);
    EXPECT_LT(clock.elapsed(), 350);
    EXPECT_EQ(ReadPort(second), 3);
    scale.join();
    EXPECT_EQ(first, "abc");
    EXPECT_EQ(second, "def");
}

TEST_F(SerialPortTest, WritesLongDataInPiecesOfAtMost2000) {
    SKIP_ON_WINDOWS(NotOnWindows::PseudoTerminal);
    ASSERT_TRUE(Open(1));
    const QByteArray data = AllByteValues(4500);
    QByteArray received;
    std::thread scale([&] { received = ReadAtMost(com1_.master, data.size(), 2000); });
    EXPECT_EQ(WritePort(data), 4500);
    scale.join();
    EXPECT_EQ(received, data);
    EXPECT_EQ(WritePort({}), 0);
}

TEST_F(SerialPortTest, AHeldPortDoesNotOpenAgain) {
    SKIP_ON_WINDOWS(NotOnWindows::PseudoTerminal);
    QSerialPort other;
    other.setPortName(com1_.path);
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    EXPECT_FALSE(Open(1));
    EXPECT_FALSE(IsPortOpen());
    other.close();
    EXPECT_TRUE(Open(1));
}

TEST_F(SerialPortTest, OpeningOnePortClosesTheOther) {
    SKIP_ON_WINDOWS(NotOnWindows::PseudoTerminal);
    ASSERT_TRUE(Open(2));
    ASSERT_TRUE(Open(1));
    QSerialPort other;
    other.setPortName(com2_.path);
    EXPECT_TRUE(other.open(QIODevice::ReadWrite));
}

TEST_F(SerialPortTest, DisabledAndUnknownNamesDoNotOpen) {
    for (int number : {3, 9, 0, 10, -1}) {
        EXPECT_FALSE(Open(number)) << number;
        EXPECT_FALSE(IsPortOpen()) << number;
    }
    EXPECT_EQ(PortDevice(3), QString());
}

TEST_F(SerialPortTest, ASetUpFailureLeavesThePortOpenUntilTheNextOpen) {
    SKIP_ON_WINDOWS(NotOnWindows::PseudoTerminal);
    PortNumber = 1;
    EXPECT_FALSE(OpenPort(PortQueueSize, PortQueueSize, -1));
    EXPECT_TRUE(IsPortOpen());
    ASSERT_TRUE(Open(2));
    QSerialPort other;
    other.setPortName(com1_.path);
    EXPECT_TRUE(other.open(QIODevice::ReadWrite));
}

TEST_F(SerialPortTest, NoOpenPortReadsAsAFailure) {
    QByteArray data;
    EXPECT_EQ(ReadPort(data), PortReadFailed);
    EXPECT_EQ(WritePort("x"), 0);
    ClosePort();  // nothing to close: no effect
}

TEST(PortDevice, UnmappedNamesOpenTheirDefaultDevice) {
#ifdef _WIN32
    const auto device = [](int number) { return QStringLiteral("COM%1").arg(number); };
#else
    const auto device = [](int number) { return QStringLiteral("/dev/ttyS%1").arg(number - 1); };
#endif
    // Only the names are looked at here; nothing is opened.
    LoadPortMap(IniFile::Parse("[Ports]\nCOM3=/dev/ttyUSB0\n"));
    EXPECT_EQ(PortDevice(1), device(1));
    EXPECT_EQ(PortDevice(3), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(PortDevice(9), device(9));
    EXPECT_EQ(PortDevice(10), QString());
    LoadPortMap(IniFile());
    EXPECT_EQ(PortDevice(3), device(3));
}

TEST_F(SerialPortTest, SerialLinkDropsStaleBytesAndEndsAReplyWhereTheLinePauses) {
    SKIP_ON_WINDOWS(NotOnWindows::PseudoTerminal);
    ASSERT_TRUE(Open(1));
    const QByteArray reply = Hex("F855CE0A00 85 01 0100 0100 0300 414243 0000");
    WriteAll(com1_.master, Hex("F855CE0100800000"));  // late answer to an earlier request
    std::this_thread::sleep_for(50ms);

    const QByteArray request = Hex("F855CE06008501000001004D57");
    SerialLink link;
    EXPECT_TRUE(SendFrame(link, CommandReadBlock, PutReadBlockRequest(1, 1)));
    EXPECT_EQ(ReadAtMost(com1_.master, request.size(), 2000), request);

    // A serial reply is judged by silence: the scale pauses 150 ms inside its reply, and the
    // read ends at the pause with what came before it.
    std::thread scale([&] {
        WriteAll(com1_.master, reply.first(8));
        std::this_thread::sleep_for(150ms);
        WriteAll(com1_.master, reply.sliced(8));
    });
    EXPECT_EQ(ReadReply(link).toHex(' '), reply.first(8).toHex(' '));
    scale.join();
}

namespace {

struct LineReply {
    const char* name;
    QByteArray bytes;
    qsizetype pauseAt;  // where the scale pauses 10 ms, well inside the quiet gap; 0: no pause
};

QList<LineReply> RepliesThatAreNotOneSoundFrame() {
    const QByteArray sound = BuildFrame(CommandReadBlock, QByteArray(40, 'd'));
    QByteArray longer = sound;  // the length field promises three bytes more than come
    longer[3] = char(quint8(longer[3]) + 3);
    QByteArray shorter = sound;  // it promises two bytes fewer: a CRC read from the payload
    shorter[3] = char(quint8(shorter[3]) - 2);
    QByteArray badCrc = sound;
    badCrc[badCrc.size() - 1] = char(~quint8(badCrc.back()));
    return {
        {"length field too long", longer, 0},
        {"length field too short, pausing where it ends", shorter, sound.size() - 2},
        {"wrong CRC, then more bytes", badCrc + "more", badCrc.size()},
        {"not a frame", "no frame at all", 0},
    };
}

}  // namespace

// A read that may end on a sound frame returns what a read ended by the quiet gap returns.
TEST_F(SerialPortTest, AReadEndingOnASoundFrameReturnsWhatTheGapWould) {
    SKIP_ON_WINDOWS(NotOnWindows::PseudoTerminal);
    ASSERT_TRUE(Open(1));
    const QByteArray sound = BuildFrame(CommandReadBlock, AllByteValues(1031));
    for (WholeReplyTest whole : {WholeReplyTest(nullptr), WholeReplyTest(IsSoundFrame)}) {
        WriteAll(com1_.master, sound);
        QByteArray data;
        EXPECT_EQ(ReadPort(data, whole), sound.size());
        EXPECT_EQ(data, sound);
    }
}

// A scale whose frames are wrong loses nothing: its reads end on the gap, with every byte.
TEST_F(SerialPortTest, AReplyThatIsNoSoundFrameStillEndsOnTheGap) {
    SKIP_ON_WINDOWS(NotOnWindows::PseudoTerminal);
    ASSERT_TRUE(Open(1));
    for (const LineReply& reply : RepliesThatAreNotOneSoundFrame()) {
        std::thread scale([&] {
            if (reply.pauseAt == 0) {
                WriteAll(com1_.master, reply.bytes);
                return;
            }
            WriteAll(com1_.master, reply.bytes.first(reply.pauseAt));
            std::this_thread::sleep_for(10ms);
            WriteAll(com1_.master, reply.bytes.sliced(reply.pauseAt));
        });
        QByteArray data;
        ReadPort(data, IsSoundFrame);
        scale.join();
        EXPECT_EQ(data.toHex(' '), reply.bytes.toHex(' ')) << reply.name;
    }
}
