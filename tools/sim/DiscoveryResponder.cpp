/*
 * Answers a discovery request over UDP with a fixed reply, as often as configured. Two sockets
 * share one port and feed the same reading code, which logs each datagram and compares it with the
 * request. Replies leave through the answering socket, whichever socket heard the request. The
 * constructor connects the signals, but nothing arrives until Listen has bound the sockets.
 */
#include "tools/sim/DiscoveryResponder.h"

#include "tools/sim/RequestLog.h"

#include <QNetworkDatagram>
#include <QTimer>

namespace tarvonix {

namespace {

// Single characters add no closing zero, so sizeof gives exactly the eight bytes to compare.
constexpr char DiscoveryRequest[] = {'\xF8', '\x55', '\xCE', '\x01',
                                     '\x00', '\x00', '\x00', '\x00'};

}  // namespace

DiscoveryResponder::DiscoveryResponder(QByteArray reply,
                                       RequestLog& log,
                                       int repeat,
                                       int intervalMs,
                                       QObject* parent)
    : QObject(parent),
      reply_(std::move(reply)),
      log_(log),
      repeat_(repeat),
      intervalMs_(intervalMs) {
    QObject::connect(&listenSocket_, &QUdpSocket::readyRead, this,
                     [this] { ReadDatagrams(listenSocket_); });
    QObject::connect(&answerSocket_, &QUdpSocket::readyRead, this,
                     [this] { ReadDatagrams(answerSocket_); });
}

bool DiscoveryResponder::Listen(const QHostAddress& answerFrom, quint16 port, QString& error) {
    // Both sockets of this object take the same port, so sharing matters even with one simulator
    // running.
    const auto sharing = QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
    if (!listenSocket_.bind(QHostAddress::AnyIPv4, port, sharing)) {
        error = listenSocket_.errorString();
        return false;
    }
    if (!answerSocket_.bind(answerFrom, port, sharing)) {
        error = answerSocket_.errorString();
        return false;
    }
    return true;
}

void DiscoveryResponder::ReadDatagrams(QUdpSocket& socket) {
    while (socket.hasPendingDatagrams()) {
        const QNetworkDatagram request = socket.receiveDatagram();
        const QString link = QStringLiteral("udp %1:%2")
                                 .arg(request.senderAddress().toString())
                                 .arg(request.senderPort());
        // The whole datagram must match: one extra byte after the eight makes it a mere log entry.
        const bool isDiscovery =
            request.data() == QByteArrayView(DiscoveryRequest, sizeof DiscoveryRequest);
        log_.Write(link, request.data(), isDiscovery ? nullptr : "(not a discovery request)");
        if (isDiscovery)
            Answer(request.senderAddress(), quint16(request.senderPort()), repeat_);
    }
}

void DiscoveryResponder::Answer(const QHostAddress& to, quint16 port, int left) {
    // Without an interval the answers go out in bursts, with the event loop turning between
    // them so that the simulator still hears its requests and signals.
    constexpr int Burst = 256;
    // With no interval, 600 answers go out as 256, 256 and 88; with one, each turn sends a single
    // answer.
    for (int i = 0; i < (intervalMs_ > 0 ? 1 : Burst) && left > 0; ++i, --left)
        answerSocket_.writeDatagram(reply_, to, port);
    if (left > 0)
        QTimer::singleShot(intervalMs_, this, [this, to, port, left] { Answer(to, port, left); });
}

}  // namespace tarvonix
