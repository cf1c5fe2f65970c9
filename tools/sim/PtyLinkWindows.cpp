// Windows has no pseudo-terminals: the simulator serves its scale over TCP there, and a serial
// test on Windows points a COM name at a Linux simulator's pseudo-terminal instead.
#include "tools/sim/PtyLink.h"

#include <QCoreApplication>

namespace tarvonix {

PtyLink::PtyLink(SimulatedScale& scale,
                 const FaultOptions& faults,
                 RequestLog& log,
                 QObject* parent)
    : SimLink(QStringLiteral("serial"), scale, faults, log, parent) {}

PtyLink::~PtyLink() = default;

bool PtyLink::Open(const QString&, int, QString& error) {
    error = QStringLiteral(
        "a serial scale needs a pseudo-terminal, which Windows does not have; "
        "serve the scale over TCP");
    return false;
}

void PtyLink::WriteBytes(const QByteArray&) {}
void PtyLink::ReadAvailable() {}
void PtyLink::WriteDue() {}
void PtyLink::TakeDue() {}

}  // namespace tarvonix
