#pragma once

#include "tools/sim/FaultSession.h"
#include "tools/sim/RequestGatherer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <random>

namespace tarvonix {

class RequestLog;
class SimulatedScale;

// What every link of the scale shares, whatever carries the bytes: gathering requests,
// logging them, asking the scale, applying the faults and sending the replies in order,
// each at its time (--delay, --split).
class SimLink : public QObject {
public:
    SimLink(QString name,
            SimulatedScale& scale,
            const FaultOptions& faults,
            RequestLog& log,
            QObject* parent);
    ~SimLink() override;

protected:
    // The transport hands in what it read.
    void ReceiveBytes(QByteArrayView bytes);
    const FaultSession& Faults() const { return faults_; }

    // One write of the transport.
    virtual void WriteBytes(const QByteArray& bytes) = 0;
    // Whether the link can be ended by the scale (a serial line cannot).
    virtual bool CanClose() const = 0;
    // Ends the connection once what was written has gone out.
    virtual void CloseLink() = 0;
    // Bytes written that have not gone out yet.
    virtual qint64 PendingBytes() const = 0;

private:
    struct Piece {
        qint64 dueMs = 0;
        QByteArray bytes;
        bool closeAfter = false;
    };

    void Schedule(qint64 dueMs, QByteArray bytes, bool closeAfter);
    void SendDuePieces();
    void StartStream();

    QString name_;
    SimulatedScale& scale_;
    FaultOptions options_;
    FaultSession faults_;
    RequestLog& log_;
    RequestGatherer gatherer_;
    QElapsedTimer clock_;
    QTimer timer_;
    QTimer streamTimer_;
    std::mt19937 random_;
    std::deque<Piece> outbox_;
    bool closed_ = false;
};

}  // namespace tarvonix
