/*
 * Cuts a byte stream into protocol frames: pieces pile up in one buffer, and a caller takes frames
 * out until it gets an empty array.
 */
#include "tools/sim/RequestGatherer.h"

#include "protocol/ScaleFrame.h"

namespace tarvonix {

void RequestGatherer::Append(QByteArrayView bytes, qint64 nowMs) {
    if (!pending_.isEmpty() && nowMs - lastPieceMs_ > GiveUpMs)
        pending_.clear();
    lastPieceMs_ = nowMs;
    pending_.append(bytes.data(), bytes.size());
}

QByteArray RequestGatherer::TakeFrame() {
    const QByteArrayView header(FrameHeader, 3);
    const qsizetype start = pending_.indexOf(header);
    if (start < 0) {
        // Keep a tail that may be the start of a header cut by the link.
        qsizetype keep = 0;
        // Up to two bytes can begin the three-byte header. The longest match is tried first, so F8
        // 55 of F8 55 CE stays whole.
        for (qsizetype n = std::min<qsizetype>(2, pending_.size()); n > 0; --n) {
            if (header.startsWith(QByteArrayView(pending_).last(n))) {
                keep = n;
                break;
            }
        }
        pending_.remove(0, pending_.size() - keep);
        return {};
    }
    pending_.remove(0, start);
    const qsizetype size = ExpectedFrameSize(pending_);
    // The partial frame stays buffered, and the next Append continues it.
    if (size < 0 || pending_.size() < size)
        return {};
    QByteArray frame = pending_.left(size);
    pending_.remove(0, size);
    return frame;
}

}  // namespace tarvonix
