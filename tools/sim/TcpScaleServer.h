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
    // `scaleName`, when given, starts the name of each link in the log, so that the lines of
    // several scales sharing one log can be told apart.
    TcpScaleServer(SimulatedScale& scale,
                   const FaultOptions& faults,
                   RequestLog& log,
                   QString scaleName = {},
                   QObject* parent = nullptr);

    // Listens on `address`:`port` alone; on failure `error` says why.
    bool Listen(const QHostAddress& address, quint16 port, QString& error);

private:
    void Accept();

    QTcpServer server_;
    SimulatedScale& scale_;
    FaultOptions faults_;
    RequestLog& log_;
    QString scaleName_;
};

}  // namespace tarvonix
