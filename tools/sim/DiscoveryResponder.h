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
    // Each request is answered `repeat` times, `intervalMs` apart: a device that floods the
    // program, or one that never stops answering.
    DiscoveryResponder(QByteArray reply,
                       RequestLog& log,
                       int repeat = 1,
                       int intervalMs = 0,
                       QObject* parent = nullptr);

    bool Listen(const QHostAddress& answerFrom, quint16 port, QString& error);

private:
    void ReadDatagrams(QUdpSocket& socket);
    void Answer(const QHostAddress& to, quint16 port, int left);

    QUdpSocket listenSocket_;
    // Bound to the scale's own address and the same port: answers go out through it, so their
    // source is that address whatever route they take. It also hears requests sent to A alone.
    QUdpSocket answerSocket_;
    QByteArray reply_;
    RequestLog& log_;
    int repeat_;
    int intervalMs_;
};

}  // namespace tarvonix
