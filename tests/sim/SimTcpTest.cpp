/*
 * Starts the simulator as a separate program, talks to it over loopback TCP with hand-made frames,
 * and checks its replies, log and files. A test first fills a temporary folder if it needs files
 * there, then starts a SimProcess on that folder, connects, sends requests through Exchange and
 * stops the program before it reads the log or stored files. The fixture supplies the folder, the
 * command line and the connection. The SimCommandLine tests need no connection: they call the
 * option parser directly or run the program to its end.
 */
#include "support/SimProcess.h"

#include "protocol/ScaleFrame.h"
#include "tools/sim/SimOptions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <utility>

namespace tarvonix {
namespace {

// Every test has an address of its own, so they can run side by side.
const QByteArray Open = QByteArray::fromHex("F855CE0100808000");
// A whole frame written out by hand: start bytes F8 55 CE, length 6 low byte first, code 85, file
// 1, two zero bytes, block 1, then two CRC bytes. The length counts the code and its five
// parameters, so the frame has 3 + 2 + 6 + 2 = 13 bytes.
const QByteArray ReadProducts1 = QByteArray::fromHex("F855CE06008501000001004D57");

// The block number goes low byte first, so block 300 is sent as 2C 01. The length 5 must be given
// because the zero bytes would end a C string early.
QByteArray ReadRequest(int file, int block) {
    const char parameters[] = {char(file), 0, 0, char(block & 0xFF), char(block >> 8)};
    return BuildFrame(0x85, QByteArrayView(parameters, 5));
}

// The number of blocks is fixed at 1 even when a later block is sent, and the block number has
// just one byte here, so it must stay below 256. The data size takes two bytes, low byte first:
// six bytes as block 2 of file 1 give the parameters 01 01 00 02 00 06 00 before the data.
QByteArray WriteRequest(int file, const QByteArray& data, int block = 1) {
    const char parameters[] = {
        char(file), 1, 0, char(block), 0, char(data.size() & 0xFF), char(data.size() >> 8)};
    return BuildFrame(0x82, QByteArray(parameters, 7) + data);
}

// Gives a test a fresh folder that the program serves. The program is a local of the test body, so
// it is gone before the folder is removed with the fixture.
class SimTcpTest : public ::testing::Test {
protected:
    // Qt sockets need an application object, so it must exist before a test makes one. A failed
    // assertion here keeps the test body from running.
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(dir_.isValid());
    }

    // The file is closed when this returns, so the bytes are on disk before a program started
    // afterwards can look for them. A failed open ends just this helper, not the test that called
    // it.
    void Put(const char* name, const QByteArray& bytes) {
        QFile file(dir_.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The address may also be a comma-separated list, which is passed on as it stands. Further
    // options follow the common ones.
    QStringList Args(const char* address, QStringList more = {}) const {
        return QStringList{QStringLiteral("--address"), QString::fromLatin1(address),
                           QStringLiteral("--files"), dir_.path()} +
               more;
    }

    // Port 5001 has to be the program's default, since Args names no port. The wait blocks for up
    // to 3 seconds without an event loop, and false covers both a refusal and a timeout.
    static bool Connect(QTcpSocket& socket, const char* address) {
        socket.connectToHost(QString::fromLatin1(address), 5001);
        return socket.waitForConnected(3000);
    }

    QTemporaryDir dir_;
};

// With 500-byte blocks the 1100 bytes make three blocks of 500, 500 and 100, and a request for
// block 4 gets the code F. The byte pattern repeats every 256 bytes, which does not divide 500, so
// block 2 starts with F4 where block 1 starts with 00 and a mix-up would show.
TEST_F(SimTcpTest, ServesFilesGathersPiecesAndLogsEveryRequest) {
    QByteArray products(1100, '\0');
    for (int i = 0; i < products.size(); ++i)
        products[i] = char(i);
    Put("Products.dat", products);
    const QString logPath = dir_.filePath(QStringLiteral("sim.log"));
    SimProcess sim;
    ASSERT_TRUE(sim.Start(Args("127.0.2.1", {QStringLiteral("--block"), QStringLiteral("500"),
                                             QStringLiteral("--log"), logPath})));
    QTcpSocket socket;
    ASSERT_TRUE(Connect(socket, "127.0.2.1"));

    EXPECT_EQ(Exchange(socket, Open, 8), Open);
    QByteArray received;
    for (int block = 1; block <= 3; ++block) {
        const qsizetype count = block < 3 ? 500 : 100;
        // A reply has 13 bytes before its data and two CRC bytes after it, hence 15 + count. The
        // number of blocks stands at offset 7 and the data size at offset 11.
        const QByteArray reply = Exchange(socket, ReadRequest(1, block), 15 + count);
        ASSERT_EQ(reply.size(), 15 + count) << "block " << block;
        EXPECT_EQ(ReadU16(reply, 7), 3);
        received += reply.mid(13, ReadU16(reply, 11));
    }
    EXPECT_EQ(received, products);
    EXPECT_EQ(Exchange(socket, ReadRequest(1, 4), 9).mid(5, 1), "F");

    // A request in two pieces is answered once it is whole.
    socket.write(ReadProducts1.left(4));
    // Flushing pushes the four bytes out now. Otherwise they could wait in the socket's buffer and
    // leave together with the rest, and the program would never see a partial frame.
    socket.flush();
    EXPECT_FALSE(socket.waitForReadyRead(200));
    // The remaining nine bytes complete the request for block 1, whose reply is 13 + 500 + 2 = 515
    // bytes.
    EXPECT_EQ(Exchange(socket, ReadProducts1.mid(4), 515).size(), 515);

    socket.disconnectFromHost();
    EXPECT_EQ(sim.Stop(), 0);
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Each log line ends with a newline, so splitting leaves an empty seventh item. The six
    // requests are the opening, four reads and the read sent in two pieces, which must appear in
    // lines[5] as one whole frame.
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_EQ(lines.size(), 7) << "six requests and the empty tail";
    EXPECT_TRUE(lines[0].contains(" tcp 127.")) << lines[0].constData();
    EXPECT_TRUE(lines[0].endsWith(" F8 55 CE 01 00 80 80 00")) << lines[0].constData();
    EXPECT_TRUE(lines[5].endsWith(" F8 55 CE 06 00 85 01 00 00 01 00 4D 57"))
        << lines[5].constData();
}

// The second request is still answered, here with F because the folder has no product file, and
// the connection closes after that. The second pass shows that the count belongs to a connection
// and that the program accepts a new one after a drop.
TEST_F(SimTcpTest, DropAfterClosesEachConnectionAfterThatRequest) {
    SimProcess sim;
    ASSERT_TRUE(
        sim.Start(Args("127.0.2.2", {QStringLiteral("--drop-after"), QStringLiteral("2")})));
    for (int connection = 0; connection < 2; ++connection) {
        QTcpSocket socket;
        ASSERT_TRUE(Connect(socket, "127.0.2.2"));
        EXPECT_EQ(Exchange(socket, Open, 8), Open);
        EXPECT_EQ(Exchange(socket, ReadProducts1, 9).mid(5, 1), "F") << "answered";
        // The close may already have been handled while the reply was read. waitForDisconnected
        // returns false on a socket that is no longer connected, so the state has to be looked at
        // first.
        EXPECT_TRUE(socket.state() == QAbstractSocket::UnconnectedState ||
                    socket.waitForDisconnected(3000));
    }
    EXPECT_EQ(sim.Stop(), 0);
}

// The opening is request one and gets its reply; the read after it gets none within a second, yet
// the socket stays connected. Another opening on the same connection starts the count again and is
// answered.
TEST_F(SimTcpTest, SilentAfterKeepsTheConnectionButAnswersNothing) {
    SimProcess sim;
    ASSERT_TRUE(
        sim.Start(Args("127.0.2.3", {QStringLiteral("--silent-after"), QStringLiteral("1")})));
    QTcpSocket socket;
    ASSERT_TRUE(Connect(socket, "127.0.2.3"));
    EXPECT_EQ(Exchange(socket, Open, 8), Open);
    EXPECT_TRUE(Exchange(socket, ReadProducts1, 8, 1000).isEmpty());
    EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(Exchange(socket, Open, 8), Open) << "a new exchange is counted afresh";
    EXPECT_EQ(sim.Stop(), 0);
}

// The clock starts before the request is written, so the time at the end includes the whole gap
// between the two pieces. The opening reply has 8 bytes, and the first piece must hold at least
// the three start bytes and the two of the length.
TEST_F(SimTcpTest, SplitSendsEachReplyInTwoPieces) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start(Args("127.0.2.4", {QStringLiteral("--split")})));
    QTcpSocket socket;
    ASSERT_TRUE(Connect(socket, "127.0.2.4"));
    QElapsedTimer clock;
    clock.start();
    socket.write(Open);
    ASSERT_TRUE(socket.waitForReadyRead(3000));
    const QByteArray first = socket.readAll();
    // Only a test that was held up for the whole gap may see both pieces at once.
    EXPECT_TRUE(first.size() < Open.size() || clock.elapsed() >= 45) << first.size();
    EXPECT_GE(first.size(), 5) << "header and length field first";
    QByteArray reply = first;
    // Stops at 8 bytes or after 3 seconds without new data. On a timeout the comparison below
    // fails instead of the test hanging.
    while (reply.size() < Open.size() && socket.waitForReadyRead(3000))
        reply += socket.readAll();
    EXPECT_EQ(reply, Open);
    EXPECT_GE(clock.elapsed(), 45);
    EXPECT_EQ(sim.Stop(), 0);
}

// Two rounds on one connection show that the delay applies to later replies too, not just to the
// first. The limit of 290 ms leaves 10 ms of slack below the 300 asked for.
TEST_F(SimTcpTest, DelayHoldsEveryReply) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start(Args("127.0.2.5", {QStringLiteral("--delay"), QStringLiteral("300")})));
    QTcpSocket socket;
    ASSERT_TRUE(Connect(socket, "127.0.2.5"));
    for (int i = 0; i < 2; ++i) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(Exchange(socket, Open, 8), Open);
        EXPECT_GE(clock.elapsed(), 290);
    }
    EXPECT_EQ(sim.Stop(), 0);
}

// Garbage has the length of the true reply, 13 + 100 + 2 = 115 bytes, but lacks the start bytes.
// Its content depends on the seed alone: two connections in one run and a second run with seed 7
// agree, while seed 8 differs.
TEST_F(SimTcpTest, GarbageIsRepeatableBySeed) {
    constexpr qsizetype ReplySize = 13 + 2 * 50 + 2;  // block 1 of two sales records
    // Each call is a run of its own, and the program is stopped before the next call uses the same
    // address. A fatal gtest assertion is not allowed in a function that returns a value, so a
    // failed start or connection gives a shorter list, and the caller checks its size.
    const auto garbage = [&](const char* seed, int connections) {
        SimProcess sim;
        QList<QByteArray> replies;
        if (!sim.Start(Args("127.0.2.6", {QStringLiteral("--garbage-after"), QStringLiteral("1"),
                                          QStringLiteral("--seed"), QString::fromLatin1(seed),
                                          QStringLiteral("--sales"), QStringLiteral("2")})))
            return replies;
        for (int i = 0; i < connections; ++i) {
            QTcpSocket socket;
            if (!Connect(socket, "127.0.2.6"))
                break;
            EXPECT_EQ(Exchange(socket, Open, 8), Open);
            replies.append(Exchange(socket, ReadRequest(8, 1), ReplySize));
        }
        EXPECT_EQ(sim.Stop(), 0);
        return replies;
    };
    const QList<QByteArray> seven = garbage("7", 2);
    ASSERT_EQ(seven.size(), 2);
    EXPECT_EQ(seven[0].size(), ReplySize);
    EXPECT_FALSE(seven[0].startsWith("\xF8\x55\xCE"));
    EXPECT_EQ(seven[1], seven[0]) << "each connection starts the same sequence";
    EXPECT_EQ(garbage("7", 1), QList<QByteArray>{seven[0]}) << "and so does each run";
    const QList<QByteArray> eight = garbage("8", 1);
    ASSERT_EQ(eight.size(), 1);
    EXPECT_NE(eight[0], seven[0]);
}

// The value 1 leaves one good reply per exchange. The opening at the head of the second pass
// starts a new exchange on the same connection, so its reply has a valid CRC again although an
// earlier one was spoiled.
TEST_F(SimTcpTest, BadCrcAfterSpoilsTheCrcOfLaterRepliesInEachExchange) {
    SimProcess sim;
    ASSERT_TRUE(
        sim.Start(Args("127.0.2.21", {QStringLiteral("--bad-crc-after"), QStringLiteral("1")})));
    QTcpSocket socket;
    ASSERT_TRUE(Connect(socket, "127.0.2.21"));
    // The reply expected when file 1 is absent: code F and one parameter byte 01, which makes 9
    // bytes with the frame around them.
    const QByteArray missing = BuildFrame(0x46, QByteArray(1, '\x01'));
    for (int exchange = 0; exchange < 2; ++exchange) {
        EXPECT_EQ(Exchange(socket, Open, 8), Open) << "the first reply is sound";
        const QByteArray reply = Exchange(socket, ReadRequest(1, 1), missing.size());
        ASSERT_EQ(reply.size(), missing.size());
        EXPECT_FALSE(SimulatedScale::HasValidCrc(reply));
        // Without the two CRC bytes the frames must be equal, so the fault touches nothing but the
        // CRC.
        EXPECT_EQ(reply.chopped(2), missing.chopped(2));
    }
    EXPECT_EQ(sim.Stop(), 0);
}

// An erase is refused with C even though the refusal code is set to 46 hex; that code is used for
// the refused write block. Block 1 of the upload is accepted and replaces "kept", block 2 is
// refused with F and not stored, so the file ends as "first ".
TEST_F(SimTcpTest, RefuseEraseAndRefuseCodeKeepTheFiles) {
    Put("Products.dat", "kept");
    SimProcess sim;
    ASSERT_TRUE(
        sim.Start(Args("127.0.2.22", {QStringLiteral("--refuse-erase"), QStringLiteral("--refuse"),
                                      QStringLiteral("1:2"), QStringLiteral("--refuse-code"),
                                      QStringLiteral("46")})));
    QTcpSocket socket;
    ASSERT_TRUE(Connect(socket, "127.0.2.22"));
    EXPECT_EQ(Exchange(socket, Open, 8), Open);
    // The mask is the first two bytes, low byte first. Its value 1 sets bit 0, which stands for
    // file 1.
    const QByteArray erase = BuildFrame(0x81, QByteArray::fromHex("01000000"));
    EXPECT_EQ(Exchange(socket, erase, 8).mid(5, 1), "C");
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("Products.dat"))));
    EXPECT_EQ(Exchange(socket, WriteRequest(1, "first "), 11).mid(5, 1), "\x82");
    EXPECT_EQ(Exchange(socket, WriteRequest(1, "second", 2), 11).mid(5, 1), "F");
    EXPECT_EQ(sim.Stop(), 0);
    QFile products(dir_.filePath(QStringLiteral("Products.dat")));
    ASSERT_TRUE(products.open(QIODevice::ReadOnly));
    EXPECT_EQ(products.readAll(), "first ");
}

// The program starts and stops normally without listening. The error must be a refusal, because
// Connect would also return false on a timeout.
TEST_F(SimTcpTest, NoTcpRefusesConnections) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start(Args("127.0.2.8", {QStringLiteral("--no-tcp")})));
    QTcpSocket socket;
    EXPECT_FALSE(Connect(socket, "127.0.2.8"));
    EXPECT_EQ(socket.error(), QAbstractSocket::ConnectionRefusedError);
    EXPECT_EQ(sim.Stop(), 0);
}

// One process serves two scales, each with a subfolder named after its address. A file written
// through the first must not be readable through the second, while the two generated sales records
// are there for the second as well.
TEST_F(SimTcpTest, EachAddressOfAListIsAScaleOfItsOwn) {
    const QString logPath = dir_.filePath(QStringLiteral("sim.log"));
    SimProcess sim;
    ASSERT_TRUE(
        sim.Start(Args("127.0.2.9,127.0.2.10", {QStringLiteral("--sales"), QStringLiteral("2"),
                                                QStringLiteral("--log"), logPath})));
    QTcpSocket first;
    QTcpSocket second;
    ASSERT_TRUE(Connect(first, "127.0.2.9"));
    ASSERT_TRUE(Connect(second, "127.0.2.10"));

    const QByteArray products(40, 'p');
    EXPECT_EQ(Exchange(first, Open, 8), Open);
    EXPECT_EQ(Exchange(first, WriteRequest(1, products), 11).mid(5, 1), "\x82");
    // Reading the 40 bytes back takes 13 + 40 + 2 = 55 bytes. The file number is the same on the
    // second scale below, which answers F.
    EXPECT_EQ(Exchange(first, ReadRequest(1, 1), 55).mid(13, 40), products);
    EXPECT_EQ(Exchange(second, Open, 8), Open);
    EXPECT_EQ(Exchange(second, ReadRequest(1, 1), 9).mid(5, 1), "F") << "the other scale's file";
    EXPECT_EQ(Exchange(second, ReadRequest(8, 1), 115).size(), 115) << "sales in each";
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("127.0.2.9/Products.dat"))));
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("127.0.2.10/Products.dat"))));

    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_FALSE(sim.Output().contains("ready")) << "once for all";
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_EQ(lines.size(), 7) << "six requests and the empty tail";
    EXPECT_TRUE(lines[0].contains(" 127.0.2.9 tcp 127.")) << lines[0].constData();
    EXPECT_TRUE(lines[3].contains(" 127.0.2.10 tcp 127.")) << lines[3].constData();
}

// Parses in this process, so no scale is started. The accepted list must keep its order; empty
// items, an IPv6 address, a repeated address, and a list combined with discovery or a serial port
// must each give an error.
TEST(SimCommandLine, TakesAListOfAddressesAndRefusesAWrongOne) {
    // The first item of an argument list is the program's name, so one has to be put in front of
    // the options.
    const auto parse = [](QStringList arguments) {
        return ParseSimOptions(QStringList{QStringLiteral("tarvonix-sim")} + arguments);
    };
    const ParsedSimOptions list =
        parse({QStringLiteral("--address"), QStringLiteral("127.0.2.9,127.0.2.10")});
    EXPECT_TRUE(list.error.isEmpty()) << list.error.toStdString();
    EXPECT_EQ(list.options.addresses,
              (QList<QHostAddress>{QHostAddress(QStringLiteral("127.0.2.9")),
                                   QHostAddress(QStringLiteral("127.0.2.10"))}));

    // Each wrong list, and a word its error must hold.
    const std::pair<QStringList, const char*> cases[] = {
        {{QStringLiteral("127.0.2.9,,127.0.2.10")}, "commas"},
        {{QStringLiteral("127.0.2.9,")}, "commas"},
        {{QStringLiteral("127.0.2.9,::1")}, "::1"},
        {{QStringLiteral("127.0.2.9,127.0.2.9")}, "twice"},
        {{QStringLiteral("127.0.2.9,127.0.2.10"), QStringLiteral("--discovery")}, "--discovery"},
        {{QStringLiteral("127.0.2.9,127.0.2.10"), QStringLiteral("--serial"),
          QStringLiteral("pty")},
         "--serial"},
    };
    // The first string of a case is the value of --address and any further ones are options after
    // it, so the option name is added in front.
    for (const auto& [arguments, word] : cases) {
        const ParsedSimOptions parsed = parse(QStringList{QStringLiteral("--address")} + arguments);
        EXPECT_TRUE(parsed.error.contains(QLatin1String(word)))
            << arguments.join(QLatin1Char(' ')).toStdString() << ": " << parsed.error.toStdString();
    }
}

// The refusal code is read as hexadecimal with or without 0x, so "80" means 128, and it must fit
// in one byte: "100" is 256 and is refused. Negative values given by the user are errors, although
// -1 is the internal default of badCrcAfter.
TEST(SimCommandLine, ReadsTheRefusalAndCrcFaults) {
    const auto parse = [](QStringList arguments) {
        return ParseSimOptions(QStringList{QStringLiteral("tarvonix-sim")} + arguments);
    };
    const ParsedSimOptions none = parse({});
    EXPECT_EQ(none.options.scale.refuseCode, 0x43);
    EXPECT_FALSE(none.options.scale.refuseErase);
    // The value -1 means that the option was not given. Zero cannot serve for that, since it is a
    // value the user may choose, as the next case shows.
    EXPECT_EQ(none.options.faults.badCrcAfter, -1);

    const ParsedSimOptions all = parse(
        {QStringLiteral("--refuse-erase"), QStringLiteral("--bad-crc-after"), QStringLiteral("0")});
    EXPECT_TRUE(all.error.isEmpty()) << all.error.toStdString();
    EXPECT_TRUE(all.options.scale.refuseErase);
    EXPECT_EQ(all.options.faults.badCrcAfter, 0);

    const std::pair<const char*, int> codes[] = {{"46", 0x46},   {"80", 0x80}, {"0x46", 0x46},
                                                 {"0XfF", 0xFF}, {"0", 0},     {"0x00", 0}};
    for (const auto& [text, code] : codes) {
        const ParsedSimOptions parsed =
            parse({QStringLiteral("--refuse-code"), QString::fromLatin1(text)});
        EXPECT_TRUE(parsed.error.isEmpty()) << text << ": " << parsed.error.toStdString();
        EXPECT_EQ(parsed.options.scale.refuseCode, code) << text;
    }

    // Each wrong value, and the option its error must name.
    const std::pair<QStringList, const char*> wrong[] = {
        {{QStringLiteral("--refuse-code"), QStringLiteral("100")}, "--refuse-code"},
        {{QStringLiteral("--refuse-code"), QStringLiteral("0x100")}, "--refuse-code"},
        {{QStringLiteral("--refuse-code"), QStringLiteral("0x")}, "--refuse-code"},
        {{QStringLiteral("--refuse-code"), QStringLiteral("4G")}, "--refuse-code"},
        {{QStringLiteral("--refuse-code"), QStringLiteral("0x0x43")}, "--refuse-code"},
        {{QStringLiteral("--refuse-code=-1")}, "--refuse-code"},
        {{QStringLiteral("--refuse-code"), QString()}, "--refuse-code"},
        {{QStringLiteral("--bad-crc-after"), QStringLiteral("x")}, "--bad-crc-after"},
        {{QStringLiteral("--bad-crc-after=-1")}, "--bad-crc-after"},
    };
    for (const auto& [arguments, option] : wrong) {
        const ParsedSimOptions parsed = parse(arguments);
        EXPECT_TRUE(parsed.error.contains(QLatin1String(option)))
            << arguments.join(QLatin1Char(' ')).toStdString() << ": " << parsed.error.toStdString();
    }
}

// Asking for help is a success, so the exit code is 0 and the text goes to the normal output. An
// option added to the program needs its name added here to be covered.
TEST(SimCommandLine, HelpNamesEveryOption) {
    const SimRun run = RunSim({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option :
         {"--address",       "--port",   "--no-tcp",       "--discovery",  "--discovery-length",
          "--mode",          "--serial", "--baud",         "--files",      "--block",
          "--sales",         "--refuse", "--silent-after", "--drop-after", "--split",
          "--garbage-after", "--seed",   "--delay",        "--log",        "ready"})
        EXPECT_TRUE(run.output.contains(option)) << option;
    for (const char* option : {"--refuse-code", "--refuse-erase", "--bad-crc-after"})
        EXPECT_TRUE(run.output.contains(option)) << option;
}

// Runs the real program, so this also covers what follows parsing: a nonzero exit code, a message
// on the error output and no "ready". The folder is new and empty, which guarantees that "missing"
// does not exist in it.
TEST(SimCommandLine, RefusesWrongArguments) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList cases[] = {
        {QStringLiteral("--bogus")},
        {QStringLiteral("--port"), QStringLiteral("0")},
        {QStringLiteral("--block"), QStringLiteral("x")},
        {QStringLiteral("--refuse"), QStringLiteral("1")},
        {QStringLiteral("--refuse-code"), QStringLiteral("100")},
        {QStringLiteral("--bad-crc-after"), QStringLiteral("x")},
        {QStringLiteral("--address"), QStringLiteral("::1")},
        {QStringLiteral("--address"), QStringLiteral("127.0.2.9,x")},
        {QStringLiteral("--files"), dir.filePath(QStringLiteral("missing"))},
        {QStringLiteral("stray")},
    };
    for (const QStringList& arguments : cases) {
        // With --no-tcp added, a bad --port or --address must be refused even though no listener
        // would use it.
        const SimRun run = RunSim(arguments + QStringList{QStringLiteral("--no-tcp")});
        EXPECT_NE(run.exitCode, 0) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(run.errors.isEmpty());
        EXPECT_FALSE(run.output.contains("ready"));
    }
}

}  // namespace
}  // namespace tarvonix
