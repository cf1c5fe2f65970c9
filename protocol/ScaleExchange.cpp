#include "protocol/ScaleExchange.h"

#include "link/ScaleLink.h"
#include "protocol/RequestBuffer.h"
#include "protocol/ScaleFrame.h"

#include <algorithm>

namespace tarvonix {

bool SendFrame(ScaleLink& link, quint8 command, qsizetype parameterCount) {
    const QByteArray frame = BuildRequestFrame(command, parameterCount);
    if (frame.isEmpty())
        return false;
    link.DiscardInput();
    return link.Write(frame);
}

qsizetype MissingFrameBytes(QByteArrayView received) {
    constexpr qsizetype LengthEnd = 5;  // header and length field
    const QByteArrayView header(FrameHeader, 3);
    if (received.isEmpty() ||
        !header.startsWith(received.first(std::min<qsizetype>(received.size(), 3))))
        return 0;
    if (received.size() < LengthEnd)
        return LengthEnd - received.size();
    return std::max<qsizetype>(0, ExpectedFrameSize(received) - received.size());
}

QByteArray ReadReply(ScaleLink& link, QDeadlineTimer bound) {
    // A serial read ends on a sound frame instead of the quiet gap after it; bytes that are not
    // one (a wrong length field or CRC) still end on the gap, whole, as they came.
    QByteArray reply = link.ReadOnce(bound, IsSoundFrame);
    if (!reply.isEmpty())
        link.NoteAnswered();
    if (!link.FramesByLength())
        return reply;
    while (!reply.isEmpty() && MissingFrameBytes(reply) > 0) {
        if (bound.hasExpired() || link.IsBroken())
            return {};
        reply += link.ReadMore(bound);
    }
    return reply;
}

QByteArray AwaitReply(ScaleLink& link, int limitMs) {
    const QDeadlineTimer limit(limitMs);
    QByteArray reply;
    do {
        reply = ReadReply(link, limit);
    } while (reply.isEmpty() && !limit.hasExpired() && !link.IsBroken());
    return reply;
}

}  // namespace tarvonix
