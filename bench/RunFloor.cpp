// The transfer floor of a whole run: the frames that WRITE 1 and READ 8 / READ 1 exchange with
// each scale, sent by a minimal client that only writes a frame and reads its reply, with no
// job logic, no pauses and no files written.
//
//   run-floor PRODUCTS_DAT ADDRESS...
//
// For each address, as the program does it: one connection for the upload (command 128, then
// PRODUCTS_DAT in 1024-byte blocks of command 130), one for the download (command 128, the
// date frame, file 8 block by block, then file 1 block by block). Prints the seconds it took.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <cstdio>

#include "link/TcpLink.h"
#include "protocol/RequestBuffer.h"
#include "protocol/ScaleCommands.h"
#include "protocol/ScaleFrame.h"
#include "protocol/ScaleReply.h"

using namespace tarvonix;

namespace {

struct Counts {
    qint64 frames = 0;
    qint64 bytes = 0;
};

// Sends the frame in RequestBuffer and reads until its reply is whole.
QByteArray PingPong(QTcpSocket& socket, quint8 command, qsizetype parameterCount, Counts& counts) {
    const QByteArray frame = BuildRequestFrame(command, parameterCount);
    socket.write(frame);
    QByteArray reply;
    while (ExpectedFrameSize(reply) < 0 || reply.size() < ExpectedFrameSize(reply)) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(3000))
            return {};
        reply += socket.readAll();
    }
    ++counts.frames;
    counts.bytes += frame.size() + reply.size();
    return reply;
}

bool Connect(QTcpSocket& socket, const QString& address) {
    socket.connectToHost(address, ScalePort);
    return socket.waitForConnected(3000);
}

void Close(QTcpSocket& socket) {
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(3000);
}

bool Upload(const QString& address, const QByteArray& products, Counts& counts) {
    QTcpSocket socket;
    if (!Connect(socket, address))
        return false;
    PingPong(socket, CommandOpen, 0, counts);
    const qsizetype blocks = (products.size() + 1023) / 1024;
    for (qsizetype b = 0; b < blocks; ++b) {
        const QByteArray data = products.mid(b * 1024, 1024);
        const qsizetype count =
            PutWriteBlockRequest(1, quint16(blocks), quint16(b + 1), quint16(data.size()), data);
        if (PingPong(socket, CommandWriteBlock, count, counts).isEmpty())
            return false;
    }
    Close(socket);
    return true;
}

qint64 ReadFile(QTcpSocket& socket, quint8 file, Counts& counts) {
    qint64 total = 0;
    for (quint32 block = 1;; ++block) {
        const BlockReadReply reply = JudgeBlockReadReply(
            PingPong(socket, CommandReadBlock, PutReadBlockRequest(file, quint16(block)), counts));
        if (reply.status != BlockReadStatus::Block)
            break;
        total += reply.data.size();
        if (block == reply.blockCount)
            break;
    }
    return total;
}

bool Download(const QString& address, Counts& counts) {
    QTcpSocket socket;
    if (!Connect(socket, address))
        return false;
    PingPong(socket, CommandOpen, 0, counts);
    PingPong(socket, CommandWriteBlock, PutWriteBlockRequest(0, 1, 1, 1, QByteArray(6, '\0')),
             counts);
    const bool whole = ReadFile(socket, 8, counts) > 0 && ReadFile(socket, 1, counts) > 0;
    Close(socket);
    return whole;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fputs("usage: run-floor PRODUCTS_DAT ADDRESS...\n", stderr);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "run-floor: cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray products = file.readAll();
    Counts counts;
    QElapsedTimer timer;
    timer.start();
    for (int i = 2; i < argc; ++i) {
        const QString address = QString::fromLatin1(argv[i]);
        if (!Upload(address, products, counts) || !Download(address, counts)) {
            std::fprintf(stderr, "run-floor: exchange with %s failed\n", argv[i]);
            return 1;
        }
    }
    std::printf("%.3f s for %lld frames and their replies (%lld bytes)\n",
                timer.nsecsElapsed() / 1e9, counts.frames, counts.bytes);
    return 0;
}
