#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>

namespace tarvonix {

class ScaleLink;

// No wait for one reply lasts longer, so a silent scale never hangs a run.
inline constexpr int ReplyWaitMs = 2000;

// Sends the frame of `command` and RequestBuffer's indexes 1..n, after dropping the bytes that
// already wait on the link, so that a late answer to an earlier request is not taken for this
// one's. False when the link is broken.
bool SendFrame(ScaleLink& link, quint8 command, qsizetype parameterCount);

// How many more bytes the frame begun in `received` needs to be whole: 0 once whole, and 0 for
// nothing and for bytes that do not begin a frame (they are judged as they came). Too few bytes to
// hold the length field still begin a frame if they match the header so far.
qsizetype MissingFrameBytes(QByteArrayView received);

// One reply. Over a link that frames replies by their length field (TCP) the pieces of a frame
// are gathered until the length field is satisfied, whenever they come within `bound`; a frame
// still short when `bound` passes, or when the link breaks, is no reply at all. A serial line's
// read ends as soon as it holds a sound frame, else with the line's quiet gap, and what it got
// is judged as it came. Bytes that do not begin a frame are judged as they came.
QByteArray ReadReply(ScaleLink& link, QDeadlineTimer bound = QDeadlineTimer(ReplyWaitMs));

// Reads again while nothing has arrived and `limitMs` have not passed since the call, which
// follows the request at once: how the reception waits for each block.
QByteArray AwaitReply(ScaleLink& link, int limitMs);

}  // namespace tarvonix
