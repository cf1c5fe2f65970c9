#include "tools/sim/DiscoveryResponder.h"

#include "tools/sim/RequestLog.h"

#include <QNetworkDatagram>

namespace tarvonix {

namespace {

constexpr char DiscoveryRequest[] = {'\xF8', '\x55', '\xCE', '\x01',
                                     '\x00', '\x00', '\x00', '\x00'};

}  // namespace

DiscoveryResponder::DiscoveryResponder(QByteArray reply, RequestLog& log, QObject* parent)
    : QObject(parent), reply_(std::move(reply)), log_(log) {
    QObject::connect(&socket_, &QUdpSocket::readyRead, this, [this] { ReadDatagrams(); });
}

bool DiscoveryResponder::Listen(const QHostAddress& answerFrom, quint16 port, QString& error) {
    answerFrom_ = answerFrom;
    port_ = port;
    if (socket_.bind(QHostAddress::AnyIPv4, port,
                     QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return true;
    error = socket_.errorString();
    return false;
}

void DiscoveryResponder::ReadDatagrams() {
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram request = socket_.receiveDatagram();
        const QString link = QStringLiteral("udp %1:%2")
                                 .arg(request.senderAddress().toString())
                                 .arg(request.senderPort());
        const bool isDiscovery =
            request.data() == QByteArrayView(DiscoveryRequest, sizeof DiscoveryRequest);
        log_.Write(link, request.data(), isDiscovery ? nullptr : "(not a discovery request)");
        if (!isDiscovery)
            continue;
        QNetworkDatagram reply = request.makeReply(reply_);
        // The source address of the answer is the scale's own, not whatever the kernel picks
        // for the route back.
        reply.setSender(answerFrom_, port_);
        socket_.writeDatagram(reply);
    }
}

}  // namespace tarvonix
