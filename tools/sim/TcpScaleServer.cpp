/*
 * Accepts TCP connections for one simulated scale and gives each its own link, which passes
 * received bytes to SimLink and writes replies to the socket. The links of one server share its
 * scale, so what one connection stores another can read. A link is a child of the server but
 * deletes itself once its socket disconnects.
 */
#include "tools/sim/TcpScaleServer.h"

#include "tools/sim/SimLink.h"

#include <QTcpSocket>

#include <limits>

namespace tarvonix {

namespace {

constexpr qint64 StreamBacklogEnded = std::numeric_limits<qint64>::max();

class TcpLink : public SimLink {
public:
    TcpLink(QTcpSocket* socket,
            SimulatedScale& scale,
            const FaultOptions& faults,
            RequestLog& log,
            const QString& scaleName,
            QObject* parent)
        : SimLink((scaleName.isEmpty() ? QString() : scaleName + QLatin1Char(' ')) +
                      QStringLiteral("tcp %1:%2")
                          .arg(socket->peerAddress().toString())
                          .arg(socket->peerPort()),
                  scale,
                  faults,
                  log,
                  parent),
          socket_(socket) {
        // Takes the socket over from the QTcpServer, so that it goes when the link goes.
        socket_->setParent(this);
        // Replies are written whole; Nagle must not hold back the second piece of --split.
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(socket_, &QTcpSocket::readyRead, this,
                         [this] { ReceiveBytes(socket_->readAll()); });
        // Deferred, because the signal can come from within one of the link's own calls on the
        // socket.
        QObject::connect(socket_, &QTcpSocket::disconnected, this, [this] { deleteLater(); });
        // Must follow the connects: a close may finish at once, and its signal is what deletes the
        // link.
        if (Faults().DropsAtOnce())
            CloseLink();
    }

protected:
    void WriteBytes(const QByteArray& bytes) override {
        socket_->write(bytes);
        // Sends what the system takes now; the rest stays counted in bytesToWrite.
        socket_->flush();
    }
    bool CanClose() const override { return true; }
    // Bytes already written still go out first, though PendingBytes treats the connection as ended
    // meanwhile.
    void CloseLink() override { socket_->disconnectFromHost(); }
    qint64 PendingBytes() const override {
        // A connection that ended takes nothing more.
        return socket_->state() == QAbstractSocket::ConnectedState ? socket_->bytesToWrite()
                                                                   : StreamBacklogEnded;
    }

private:
    QTcpSocket* socket_;
};

}  // namespace

TcpScaleServer::TcpScaleServer(SimulatedScale& scale,
                               const FaultOptions& faults,
                               RequestLog& log,
                               QString scaleName,
                               QObject* parent)
    : QObject(parent), scale_(scale), faults_(faults), log_(log), scaleName_(std::move(scaleName)) {
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { Accept(); });
}

bool TcpScaleServer::Listen(const QHostAddress& address, quint16 port, QString& error) {
    if (server_.listen(address, port))
        return true;
    error = server_.errorString();
    return false;
}

void TcpScaleServer::Accept() {
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = server_.nextPendingConnection())
        new TcpLink(socket, scale_, faults_, log_, scaleName_, this);
}

}  // namespace tarvonix
