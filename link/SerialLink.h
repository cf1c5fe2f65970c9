#pragma once

#include "link/ScaleLink.h"

namespace tarvonix {

// A scale on the process's serial port (link/SerialPort.h), which must be open. The link holds
// nothing itself, so any number of them can stand for that one port.
class SerialLink final : public ScaleLink {
public:
    void DiscardInput() override;
    bool Write(QByteArrayView frame) override;
    // One ReadPort, whatever `bound` says: its own time-outs end it.
    QByteArray ReadOnce(QDeadlineTimer bound) override;
    // Nothing: a serial reply ends where the line falls quiet, so there is no more to it.
    QByteArray ReadMore(QDeadlineTimer bound) override;
    bool FramesByLength() const override { return false; }
    // The port is not open.
    bool IsBroken() const override;
};

}  // namespace tarvonix
