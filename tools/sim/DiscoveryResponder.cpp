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
    QObject::connect(&listenSocket_, &QUdpSocket::readyRead, this,
                     [this] { ReadDatagrams(listenSocket_); });
    QObject::connect(&answerSocket_, &QUdpSocket::readyRead, this,
                     [this] { ReadDatagrams(answerSocket_); });
}

bool DiscoveryResponder::Listen(const QHostAddress& answerFrom, quint16 port, QString& error) {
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
        const bool isDiscovery =
            request.data() == QByteArrayView(DiscoveryRequest, sizeof DiscoveryRequest);
        log_.Write(link, request.data(), isDiscovery ? nullptr : "(not a discovery request)");
        if (isDiscovery)
            answerSocket_.writeDatagram(reply_, request.senderAddress(),
                                        quint16(request.senderPort()));
    }
}

}  // namespace tarvonix
