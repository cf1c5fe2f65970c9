#pragma once

#include "link/ScaleLink.h"

#include <QString>

#include "data/Wording.h"

#include <memory>

class QTcpSocket;

namespace tarvonix {

inline constexpr quint16 ScalePort = 5001;
inline constexpr int ConnectTimeoutMs = 3000;

// A scale over TCP: one connection for one scale of one job. Blocking calls throughout, on the
// thread that connected. A connection that breaks never throws: the link reports itself broken
// and stays so until the next Connect. A connection the scale closed counts as broken once a read
// has found nothing more, never earlier: the request that meets a closed connection is the one
// that goes unanswered, however soon the scale's close was seen.
class TcpLink final : public ScaleLink {
public:
    TcpLink();
    ~TcpLink() override;
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    // Closes any earlier connection first. False when no connection was made within the time.
    bool Connect(const QString& host, quint16 port = ScalePort, int timeoutMs = ConnectTimeoutMs);
    // Why the last Connect failed, with the address: refused, timed out, no route...
    const Wording& ConnectError() const { return connectError_; }
    // Closes the connection and waits until it is closed.
    void Close() override;
    bool IsConnected() const;

    void DiscardInput() override;
    // One write call for the whole frame.
    bool Write(QByteArrayView frame) override;
    // Returns at the first bytes, so `whole` adds nothing: the exchange gathers by length.
    QByteArray ReadOnce(QDeadlineTimer bound, WholeReplyTest whole) override;
    QByteArray ReadMore(QDeadlineTimer bound) override;
    bool IsBroken() const override;
    void EndExchange() override;

private:
    // What has arrived by `bound`, returning at the first bytes; notes a closed connection.
    QByteArray ReadArrived(QDeadlineTimer bound);
    // After a read that came back empty: a connection found closed is broken from now on.
    void NoteIfClosed();

    std::unique_ptr<QTcpSocket> socket_;
    bool broken_ = false;
    // Whether bytes nobody asked for may wait in the system, so that a request must look first.
    bool unaskedPossible_ = false;
    Wording connectError_;
};

}  // namespace tarvonix
