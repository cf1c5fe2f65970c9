#include "link/TcpLink.h"

#include <QTcpSocket>

namespace tarvonix {
namespace {

// Writing a frame to a scale that reads nothing gives up after this long.
constexpr int WriteTimeoutMs = 2000;
constexpr int CloseTimeoutMs = 1000;

}  // namespace

TcpLink::TcpLink() = default;

TcpLink::~TcpLink() {
    Close();
}

bool TcpLink::Connect(const QString& host, quint16 port, int timeoutMs) {
    Close();
    socket_ = std::make_unique<QTcpSocket>();
    socket_->connectToHost(host, port);
    if (!socket_->waitForConnected(timeoutMs)) {
        Close();
        return false;
    }
    broken_ = false;
    return true;
}

void TcpLink::Close() {
    if (!socket_)
        return;
    socket_->disconnectFromHost();
    if (socket_->state() != QAbstractSocket::UnconnectedState &&
        !socket_->waitForDisconnected(CloseTimeoutMs))
        socket_->abort();
    socket_.reset();
    broken_ = false;
}

bool TcpLink::IsConnected() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

bool TcpLink::IsBroken() const {
    return broken_ || !IsConnected();
}

void TcpLink::EndExchange() {
    if (socket_)
        socket_->abort();
    broken_ = true;
}

void TcpLink::NoteIfClosed() {
    if (!IsConnected())
        broken_ = true;
}

void TcpLink::DiscardInput() {
    if (IsBroken())
        return;
    // Each zero wait moves what the system has received into the socket's buffer; the cap
    // keeps a peer that never stops sending from holding us here.
    for (int turn = 0; turn < 64 && socket_->waitForReadyRead(0); ++turn) {
    }
    socket_->readAll();
    NoteIfClosed();
}

bool TcpLink::Write(QByteArrayView frame) {
    if (IsBroken())
        return false;
    if (socket_->write(frame.data(), frame.size()) != frame.size()) {
        broken_ = true;
        return false;
    }
    const QDeadlineTimer allowed(WriteTimeoutMs);
    while (socket_->bytesToWrite() > 0) {
        if (allowed.hasExpired() || !socket_->waitForBytesWritten(int(allowed.remainingTime()))) {
            // Half a frame on the wire leaves nothing sound to say on this connection.
            socket_->abort();
            broken_ = true;
            return false;
        }
    }
    NoteIfClosed();
    return !broken_;
}

QByteArray TcpLink::ReadArrived(QDeadlineTimer bound) {
    if (IsBroken())
        return {};
    if (socket_->bytesAvailable() == 0)
        socket_->waitForReadyRead(int(bound.remainingTime()));
    // A reply that came just before the scale closed the connection is still the reply.
    QByteArray data = socket_->readAll();
    NoteIfClosed();
    return data;
}

QByteArray TcpLink::ReadOnce(QDeadlineTimer bound) {
    return ReadArrived(bound);
}

QByteArray TcpLink::ReadMore(QDeadlineTimer bound) {
    return ReadArrived(bound);
}

}  // namespace tarvonix
