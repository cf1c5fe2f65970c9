#pragma once

#include "tools/sim/FaultSession.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

namespace tarvonix {

class RequestLog;
class SimulatedScale;

// The scale's TCP server on one address and port. Every connection is a link of its own, with
// its own request count.
class TcpScaleServer : public QObject {
public:
    TcpScaleServer(SimulatedScale& scale,
                   const FaultOptions& faults,
                   RequestLog& log,
                   QObject* parent = nullptr);

    // Listens on `address`:`port` alone; on failure `error` says why.
    bool Listen(const QHostAddress& address, quint16 port, QString& error);

private:
    void Accept();

    QTcpServer server_;
    SimulatedScale& scale_;
    FaultOptions faults_;
    RequestLog& log_;
};

}  // namespace tarvonix
