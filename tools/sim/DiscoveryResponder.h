#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUdpSocket>

namespace tarvonix {

class RequestLog;

// Answers the discovery broadcast. The socket listens on every address, shared, so that
// several simulators hear one broadcast; each answers from its own address, which is how the
// program tells the scales apart.
class DiscoveryResponder : public QObject {
public:
    DiscoveryResponder(QByteArray reply, RequestLog& log, QObject* parent = nullptr);

    bool Listen(const QHostAddress& answerFrom, quint16 port, QString& error);

private:
    void ReadDatagrams(QUdpSocket& socket);

    QUdpSocket listenSocket_;
    // Bound to the scale's own address and the same port: answers go out through it, so their
    // source is that address whatever route they take. It also hears requests sent to A alone.
    QUdpSocket answerSocket_;
    QByteArray reply_;
    RequestLog& log_;
};

}  // namespace tarvonix
