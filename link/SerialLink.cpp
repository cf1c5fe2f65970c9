#include "link/SerialLink.h"

#include "link/SerialPort.h"

namespace tarvonix {

void SerialLink::DiscardInput() {
    DiscardPortInput();
}

bool SerialLink::Write(QByteArrayView frame) {
    return WritePort(frame) == frame.size();
}

QByteArray SerialLink::ReadOnce(QDeadlineTimer) {
    QByteArray data;
    if (ReadPort(data) == PortReadFailed)
        return {};
    return data;
}

QByteArray SerialLink::ReadMore(QDeadlineTimer) {
    return {};
}

bool SerialLink::IsBroken() const {
    return !IsPortOpen();
}

}  // namespace tarvonix
