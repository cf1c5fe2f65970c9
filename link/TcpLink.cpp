#include "link/TcpLink.h"

#include <QTcpSocket>

namespace tarvonix {
namespace {

// Writing a frame to a scale that reads nothing gives up after this long.
constexpr int WriteTimeoutMs = 2000;
constexpr int CloseTimeoutMs = 1000;
// The socket holds at most this much: a few of the largest frames. A reply is read out as it
// comes, and a peer that floods us waits in its own buffers, not in our memory.
constexpr qint64 ReadBufferSize = 4 * 65536;

}  // namespace

TcpLink::TcpLink() = default;

TcpLink::~TcpLink() {
    Close();
}

bool TcpLink::Connect(const QString& host, quint16 port, int timeoutMs) {
    Close();
    socket_ = std::make_unique<QTcpSocket>();
    socket_->setReadBufferSize(ReadBufferSize);
    socket_->connectToHost(host, port);
    connectError_ = {};
    if (!socket_->waitForConnected(timeoutMs)) {
        const QString address = QStringLiteral("%1:%2").arg(host).arg(port);
        // The usual failures in our own words, so that the logs say them alike in every locale.
        Wording why;
        // A wait that ran out leaves the socket still trying.
        const bool stillTrying = socket_->state() != QAbstractSocket::UnconnectedState;
        switch (stillTrying ? QAbstractSocket::SocketTimeoutError : socket_->error()) {
            case QAbstractSocket::SocketTimeoutError:
                why = Translated("Scales", "no connection within %1 ms").arg(timeoutMs);
                break;
            case QAbstractSocket::ConnectionRefusedError:
                why = Translated("Scales", "the connection was refused");
                break;
            case QAbstractSocket::HostNotFoundError:
                why = Translated("Scales", "no such host");
                break;
            default:
                why = socket_->errorString();
                break;
        }
        connectError_ = Wording(QStringLiteral("%1: %2")).arg(address).arg(why);
        Close();
        return false;
    }
    broken_ = false;
    unaskedPossible_ = true;
    return true;
}

void TcpLink::Close() {
    if (!socket_)
        return;
    // Only a connection that was made is closed in turn; one still being made is dropped, since
    // waiting for it to close would wait out its attempt.
    if (socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->disconnectFromHost();
        if (socket_->state() != QAbstractSocket::UnconnectedState &&
            !socket_->waitForDisconnected(CloseTimeoutMs))
            socket_->abort();
    } else {
        socket_->abort();
    }
    socket_.reset();
    broken_ = false;
}

bool TcpLink::IsConnected() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

bool TcpLink::IsBroken() const {
    return broken_ || !socket_;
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
    // What the socket's buffer holds costs nothing to drop. The system is asked only where more
    // may wait: on a fresh connection, after a wait that ran out, or when the scale was found
    // sending unasked. Otherwise the last read took a whole reply, and over TCP a late answer
    // exists only after a wait that ran out, which ends the connection. Each zero wait moves
    // what the system has received into the socket's buffer. A scale that sends more unasked
    // than the buffer holds is not answering requests: the connection ends. A close seen here is
    // left for the next read to find, as it would be had it come a moment later.
    qint64 discarded = socket_->skip(socket_->bytesAvailable());
    if (discarded > 0)
        unaskedPossible_ = true;
    while (unaskedPossible_ && discarded <= ReadBufferSize && socket_->waitForReadyRead(0))
        discarded += socket_->skip(socket_->bytesAvailable());
    unaskedPossible_ = false;
    if (discarded > ReadBufferSize)
        EndExchange();
}

bool TcpLink::Write(QByteArrayView frame) {
    if (IsBroken())
        return false;
    // Closed by the scale and not yet found by a read: the request goes nowhere, and the read
    // that follows finds the connection closed.
    if (!IsConnected())
        return true;
    if (socket_->write(frame.data(), frame.size()) != frame.size()) {
        broken_ = true;
        return false;
    }
    // A frame mostly fits the system's buffer at once; only what stays waits for room. What the
    // flush achieved is judged by what is left to write, below.
    socket_->flush();
    const QDeadlineTimer allowed(WriteTimeoutMs);
    while (socket_->bytesToWrite() > 0) {
        if (allowed.hasExpired() || !socket_->waitForBytesWritten(int(allowed.remainingTime()))) {
            // Half a frame on the wire leaves nothing sound to say on this connection.
            socket_->abort();
            broken_ = true;
            return false;
        }
    }
    return true;
}

QByteArray TcpLink::ReadArrived(QDeadlineTimer bound) {
    if (IsBroken())
        return {};
    if (socket_->bytesAvailable() == 0)
        socket_->waitForReadyRead(int(bound.remainingTime()));
    // A reply that came just before the scale closed the connection is still the reply.
    QByteArray data = socket_->read(ReadBufferSize);
    if (data.isEmpty()) {
        // Nothing came in time: an answer may still be on its way.
        unaskedPossible_ = true;
        NoteIfClosed();
    }
    return data;
}

QByteArray TcpLink::ReadOnce(QDeadlineTimer bound, WholeReplyTest) {
    return ReadArrived(bound);
}

QByteArray TcpLink::ReadMore(QDeadlineTimer bound) {
    return ReadArrived(bound);
}

}  // namespace tarvonix
