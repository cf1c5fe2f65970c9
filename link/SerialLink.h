#pragma once

#include <memory>

#include "link/ScaleLink.h"
#include "link/SerialPort.h"

namespace tarvonix {

// A scale on a serial line: the process's port (link/SerialPort.h), which must be open, or a
// port of the link's own when scales are served beside one another. Over the process's port
// the link holds nothing itself, so any number of them can stand for that one port.
class SerialLink final : public ScaleLink {
public:
    SerialLink() = default;
    explicit SerialLink(std::unique_ptr<SeparatePort> own) : own_(std::move(own)) {}

    void DiscardInput() override;
    bool Write(QByteArrayView frame) override;
    // One ReadPort, whatever `bound` says: its own time-outs end it, or a whole reply.
    QByteArray ReadOnce(QDeadlineTimer bound, WholeReplyTest whole) override;
    // Nothing: a serial reply ends where the line falls quiet, so there is no more to it.
    QByteArray ReadMore(QDeadlineTimer bound) override;
    bool FramesByLength() const override { return false; }
    // The port is not open.
    bool IsBroken() const override;
    // A port of the link's own closes; the process's port stays open.
    void Close() override;

private:
    std::unique_ptr<SeparatePort> own_;
};

}  // namespace tarvonix
