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

bool SocketConnected(const QTcpSocket& socket) {
    return socket.state() == QAbstractSocket::ConnectedState;
}

bool ConnectingEnded(const QTcpSocket& socket) {
    return socket.state() == QAbstractSocket::ConnectedState ||
           socket.state() == QAbstractSocket::UnconnectedState;
}

bool Readable(const QTcpSocket& socket) {
    return socket.bytesAvailable() > 0 || !SocketConnected(socket);
}

bool Written(const QTcpSocket& socket) {
    return socket.bytesToWrite() == 0 || !SocketConnected(socket);
}

bool Disconnected(const QTcpSocket& socket) {
    return socket.state() == QAbstractSocket::UnconnectedState;
}

}  // namespace

bool TcpLink::AwaitInFiber(QDeadlineTimer bound, bool (*ready)(const QTcpSocket&)) {
    FiberLoop* const loop = FiberLoop::Current();
    while (!ready(*socket_)) {
        if (bound.hasExpired())
            return false;
        waiting_ = FiberLoop::CurrentFiber();
        loop->Suspend(bound);
        waiting_ = nullptr;
    }
    return true;
}

TcpLink::TcpLink() = default;

TcpLink::~TcpLink() {
    Close();
}

bool TcpLink::Connect(const QString& host, quint16 port, int timeoutMs) {
    Close();
    socket_ = std::make_unique<QTcpSocket>();
    socket_->setReadBufferSize(ReadBufferSize);
    inFiber_ = FiberLoop::CurrentFiber() != nullptr;
    if (inFiber_) {
        // The thread's event loop moves the bytes; whatever the socket says wakes the fiber.
        const auto wake = [this] {
            if (waiting_ != nullptr)
                FiberLoop::Current()->Wake(waiting_);
        };
        QObject::connect(socket_.get(), &QIODevice::readyRead, wake);
        QObject::connect(socket_.get(), &QIODevice::bytesWritten, wake);
        QObject::connect(socket_.get(), &QAbstractSocket::stateChanged, wake);
        QObject::connect(socket_.get(), &QAbstractSocket::errorOccurred, wake);
    }
    socket_->connectToHost(host, port);
    connectError_ = {};
    bool connected = false;
    if (inFiber_) {
        AwaitInFiber(QDeadlineTimer(timeoutMs), ConnectingEnded);
        connected = SocketConnected(*socket_);
    } else {
        connected = socket_->waitForConnected(timeoutMs);
    }
    if (!connected) {
        const QString address = QStringLiteral("%1:%2").arg(host).arg(port);
        // The usual failures in our own words, so that the logs say them alike in every locale.
        Wording why;
        // A fiber's wait that ran out leaves the socket still trying.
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
    socket_->disconnectFromHost();
    if (socket_->state() != QAbstractSocket::UnconnectedState) {
        const bool closed = inFiber_ ? AwaitInFiber(QDeadlineTimer(CloseTimeoutMs), Disconnected)
                                     : socket_->waitForDisconnected(CloseTimeoutMs);
        if (!closed)
            socket_->abort();
    }
    // No signal of its last moments may reach a fiber that has moved on.
    socket_->disconnect();
    socket_.reset();
    broken_ = false;
}

bool TcpLink::IsConnected() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

bool TcpLink::IsBroken() const {
    if (broken_ || !socket_)
        return true;
    // A fiber's socket counts as closed once a read found that it is (NoteIfClosed).
    return !inFiber_ && !IsConnected();
}

void TcpLink::EndExchange() {
    if (socket_)
        socket_->abort();
    broken_ = true;
}

void TcpLink::NoteIfClosed(bool foundNothing) {
    // A blocking socket hears that the scale closed the connection in its own waits. A fiber's
    // hears it in whatever wait of the thread, often before the reply it came after has been
    // taken; it counts once a read finds nothing more, where the blocking socket would have
    // heard of it, so that a scale is served alike either way.
    if (!IsConnected() && (!inFiber_ || foundNothing))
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
    // than the buffer holds is not answering requests: the connection ends.
    qint64 discarded = socket_->skip(socket_->bytesAvailable());
    if (discarded > 0)
        unaskedPossible_ = true;
    const bool looked = unaskedPossible_;
    while (unaskedPossible_ && discarded <= ReadBufferSize && socket_->waitForReadyRead(0))
        discarded += socket_->skip(socket_->bytesAvailable());
    unaskedPossible_ = false;
    if (discarded > ReadBufferSize) {
        EndExchange();
        return;
    }
    NoteIfClosed(looked && socket_->bytesAvailable() == 0);
}

bool TcpLink::Write(QByteArrayView frame) {
    if (IsBroken())
        return false;
    // Closed while other fibers ran, unseen yet: the request goes where a blocking socket's
    // would, nowhere, and the read that follows finds the connection closed.
    if (inFiber_ && !IsConnected())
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
        const bool progressed =
            !allowed.hasExpired() &&
            (inFiber_ ? AwaitInFiber(allowed, Written) && SocketConnected(*socket_)
                      : socket_->waitForBytesWritten(int(allowed.remainingTime())));
        if (!progressed) {
            // Half a frame on the wire leaves nothing sound to say on this connection.
            socket_->abort();
            broken_ = true;
            return false;
        }
    }
    NoteIfClosed(false);
    return !broken_;
}

QByteArray TcpLink::ReadArrived(QDeadlineTimer bound) {
    if (IsBroken())
        return {};
    if (socket_->bytesAvailable() == 0) {
        if (inFiber_)
            AwaitInFiber(bound, Readable);
        else
            socket_->waitForReadyRead(int(bound.remainingTime()));
    }
    // A reply that came just before the scale closed the connection is still the reply.
    QByteArray data = socket_->read(ReadBufferSize);
    // Nothing came in time: an answer may still be on its way.
    if (data.isEmpty())
        unaskedPossible_ = true;
    NoteIfClosed(data.isEmpty());
    return data;
}

QByteArray TcpLink::ReadOnce(QDeadlineTimer bound, WholeReplyTest) {
    return ReadArrived(bound);
}

QByteArray TcpLink::ReadMore(QDeadlineTimer bound) {
    return ReadArrived(bound);
}

}  // namespace tarvonix
