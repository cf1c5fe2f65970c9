// Speed of the transfers against tarvonix-sim, beside a ping-pong floor measured in the same run.
//
//   transfer-bench [MEGABYTES]
//
// Starts the simulator (beside this program) on 127.0.0.9, uploads a products file of MEGABYTES
// (default 5) and downloads a file of the same size with the pauses at zero, and measures blocks
// per second. The floor is a minimal client that sends the same frames and reads the replies with
// no job logic. Then, over a pseudo-terminal with the simulator pacing at 57600 baud, it times the
// blocks of a download and of an upload and compares each with its time on the wire.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>

#include "data/IniFile.h"
#include "data/WorkingFiles.h"
#include "jobs/Receive.h"
#include "jobs/ScaleSession.h"
#include "jobs/Transmit.h"
#include "link/SerialLink.h"
#include "link/SerialPort.h"
#include "link/TcpLink.h"
#include "protocol/RequestBuffer.h"
#include "protocol/ScaleCommands.h"
#include "protocol/ScaleFileNames.h"
#include "protocol/ScaleFrame.h"

using namespace tarvonix;

namespace {

const QString Address = QStringLiteral("127.0.0.9");

class QuietView : public JobView {
public:
    void ShowMessage(const QString&) override {}
    void Pause(int) override {}
    void ProcessEvents() override {}
    ProgressBar& Bar() override { return bar; }
    CountingBar bar;
};

class Simulator {
public:
    bool Start(const QStringList& arguments) {
        process_.start(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tarvonix-sim")),
            arguments);
        return process_.waitForReadyRead(10000) && process_.readLine() == "ready\n";
    }
    ~Simulator() {
        ::kill(pid_t(process_.processId()), SIGTERM);
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
};

// Sends each frame and reads until its reply is whole.
double PingPong(const QList<QByteArray>& frames) {
    QTcpSocket socket;
    socket.connectToHost(Address, ScalePort);
    if (!socket.waitForConnected(3000))
        return 0;
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray& frame : frames) {
        socket.write(frame);
        socket.waitForBytesWritten(2000);
        QByteArray reply;
        while (ExpectedFrameSize(reply) < 0 || reply.size() < ExpectedFrameSize(reply)) {
            if (!socket.bytesAvailable() && !socket.waitForReadyRead(2000))
                return 0;
            reply += socket.readAll();
        }
    }
    return frames.size() / (timer.nsecsElapsed() / 1e9);
}

QByteArray Content(qint64 size) {
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(i * 31 % 251);
    return bytes;
}

void Report(const char* what, double rate, double floor) {
    std::printf("%-10s %8.0f blocks/s   floor %8.0f blocks/s   ratio %.2f (goal >= 0.80)\n", what,
                rate, floor, floor > 0 ? rate / floor : 0.0);
}

// Writes a file the benchmark starts from; a file it could not write ends the benchmark, which
// would otherwise time a transfer of the wrong bytes.
bool WriteInput(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() &&
        f.flush())
        return true;
    std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(f.errorString()));
    return false;
}

// A failed transfer shows as 0, not as a fast one.
double perBlockMsOrZero(bool whole, double ms) {
    return whole ? ms : 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 size = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 5) * 1024 * 1024;
    const qint64 blocks = (size + 1023) / 1024;
    QTemporaryDir working;
    QTemporaryDir scaleFiles;
    QuietView view;
    JobRun run(working.path(), RegionalSettings{}, view);

    Simulator sim;
    if (!sim.Start(
            {QStringLiteral("--address"), Address, QStringLiteral("--files"), scaleFiles.path()})) {
        std::fprintf(stderr, "cannot start tarvonix-sim on %s\n", qPrintable(Address));
        return 1;
    }
    const QByteArray content = Content(size);
    if (!WriteInput(QDir(working.path()).filePath(QStringLiteral("products.dat")), content))
        return 1;

    // Upload: the job against the same frames sent bare.
    TcpLink tcp;
    tcp.Connect(Address);
    QElapsedTimer timer;
    timer.start();
    const int result =
        UploadBlocks(run, tcp, WorkingFile::Products, ProductsFile, NetworkPace.productSends, true);
    const double upload = blocks / (timer.nsecsElapsed() / 1e9);
    QList<QByteArray> frames;
    for (qint64 b = 0; b < blocks; ++b) {
        const QByteArray data = content.mid(b * 1024, 1024);
        frames << BuildRequestFrame(
            CommandWriteBlock,
            PutWriteBlockRequest(1, quint16(blocks), quint16(b + 1), quint16(data.size()), data));
    }
    Report("upload", result == 0 ? upload : 0, PingPong(frames));

    // Download: the scale's "Products.dat" is what was just uploaded.
    timer.restart();
    const qint64 received = ReceiveFile(run, tcp, ProductsFile, NetworkPace.receiveWaitMs).bytes;
    const double download = blocks / (timer.nsecsElapsed() / 1e9);
    frames.clear();
    for (qint64 b = 0; b < blocks; ++b)
        frames << BuildRequestFrame(CommandReadBlock, PutReadBlockRequest(1, quint16(b + 1)));
    Report("download", received == size ? download : 0, PingPong(frames));
    tcp.Close();

    // Serial pacing: a few 1024-byte blocks read out over a paced pseudo-terminal.
    QTemporaryDir ports;
    const QString line = QDir(ports.path()).filePath(QStringLiteral("com1"));
    QTemporaryDir serialFiles;
    if (!WriteInput(QDir(serialFiles.path()).filePath(QStringLiteral("Logo.dat")),
                    content.left(5 * 1024)))
        return 1;
    Simulator serial;
    if (!serial.Start({QStringLiteral("--no-tcp"), QStringLiteral("--serial"), line,
                       QStringLiteral("--baud"), QStringLiteral("57600"), QStringLiteral("--files"),
                       serialFiles.path()})) {
        std::fprintf(stderr, "cannot start the serial simulator\n");
        return 1;
    }
    QByteArray ini = "[Ports]\nCOM1=" + line.toUtf8() + "\n";
    for (int n = 2; n <= 9; ++n)
        ini += "COM" + QByteArray::number(n) + "=\n";
    LoadPortMap(IniFile::Parse(ini));
    PortNumber = 1;
    if (!OpenPort(PortQueueSize, PortQueueSize, PortBaudRate)) {
        std::fprintf(stderr, "cannot open the pseudo-terminal\n");
        return 1;
    }
    // Each block read, and then each block written, against its time on the wire: the request
    // and the reply at 10 bits per byte (the simulator paces both ways). Before a read ended on a
    // whole frame, the quiet gap of 100 ms came on top of every block.
    const auto wireMs = [](qint64 bytes) { return bytes * 10 * 1000.0 / 57600; };
    timer.restart();
    SerialLink port;
    const qint64 serialBytes = ReceiveFile(run, port, LogoFile, SerialPace.receiveWaitMs).bytes;
    const double readMs = timer.nsecsElapsed() / 1e6 / 5;
    // Request 13 bytes, reply 13 + 1024 + 2.
    const double readWireMs = wireMs(13 + 1039);
    std::printf(
        "serial     read:  %.1f ms per 1024-byte block (%lld bytes); wire %.1f ms; %.3f of "
        "the wire time (goal <= 1.05)\n",
        perBlockMsOrZero(serialBytes == 5 * 1024, readMs), serialBytes, readWireMs,
        readMs / readWireMs);

    if (!WriteInput(QDir(working.path()).filePath(QStringLiteral("products.dat")),
                    content.left(5 * 1024)))
        return 1;
    timer.restart();
    const int written =
        UploadBlocks(run, port, WorkingFile::Products, ProductsFile, SerialPace.productSends, true);
    const double writeMs = timer.nsecsElapsed() / 1e6 / 5;
    // Request 1039 bytes, acknowledgement 11.
    const double writeWireMs = wireMs(1039 + 11);
    std::printf(
        "serial     write: %.1f ms per 1024-byte block; wire %.1f ms; %.3f of the wire "
        "time (goal <= 1.05)\n",
        perBlockMsOrZero(written == 0, writeMs), writeWireMs, writeMs / writeWireMs);
    ClosePort();
    return 0;
}
