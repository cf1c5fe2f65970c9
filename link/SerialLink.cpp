/*
 * Sends a scale's traffic through the link's own port if it holds one, and otherwise through the
 * functions of the process's port.
 */
#include "link/SerialLink.h"

namespace tarvonix {

void SerialLink::DiscardInput() {
    if (own_)
        own_->DiscardInput();
    else
        DiscardPortInput();
}

bool SerialLink::Write(QByteArrayView frame) {
    // A partly written frame counts as a failure.
    return (own_ ? own_->Write(frame) : WritePort(frame)) == frame.size();
}

QByteArray SerialLink::ReadOnce(QDeadlineTimer, WholeReplyTest whole) {
    QByteArray data;
    // A time-out is no failure: whatever came is returned, perhaps nothing.
    if ((own_ ? own_->Read(data, whole) : ReadPort(data, whole)) == PortReadFailed)
        return {};
    return data;
}

QByteArray SerialLink::ReadMore(QDeadlineTimer) {
    return {};
}

bool SerialLink::IsBroken() const {
    return own_ ? !own_->IsOpen() : !IsPortOpen();
}

void SerialLink::Close() {
    if (own_)
        own_->Close();
}

}  // namespace tarvonix
