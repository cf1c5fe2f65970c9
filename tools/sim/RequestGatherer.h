#pragma once

#include <QByteArray>

namespace tarvonix {

// Collects request frames from the pieces a link delivers, by the frame's length field.
// Bytes before a frame header are dropped, and a frame left unfinished for more than a second
// is given up, so that one broken request cannot block the line for good.
class RequestGatherer {
public:
    static constexpr qint64 GiveUpMs = 1000;

    // Bytes that arrived at `nowMs` (any monotonic millisecond clock).
    void Append(QByteArrayView bytes, qint64 nowMs);
    // The next whole frame, or an empty array while there is none yet.
    QByteArray TakeFrame();

private:
    QByteArray pending_;
    qint64 lastPieceMs_ = 0;
};

}  // namespace tarvonix
