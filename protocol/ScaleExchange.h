#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>

namespace tarvonix {

class ScaleLink;
class TcpLink;

// No wait for one reply lasts longer, so a silent scale never hangs a run.
inline constexpr int ReplyWaitMs = 2000;
// A reply that came in part gets this long after each piece for the rest to follow.
inline constexpr int ReplyPieceGapMs = 200;

// Sends the frame of `command` and RequestBuffer's indexes 1..n, after dropping the bytes that
// already wait on the link, so that a late answer to an earlier request is not taken for this
// one's. False when the link is broken.
bool SendFrame(ScaleLink& link, quint8 command, qsizetype parameterCount);
bool SendFrameTcp(TcpLink& tcp, quint8 command, qsizetype parameterCount);
// Over the open serial port; returns the bytes written.
qint64 SendFrameSerial(quint8 command, qsizetype parameterCount);

// How many more bytes the frame begun in `received` needs to be whole: 0 once whole, and 0 for
// nothing and for bytes that do not begin a frame (they are judged as they came). Too few bytes to
// hold the length field still begin a frame if they match the header so far.
qsizetype MissingFrameBytes(QByteArrayView received);

// One reply: the link's reply read, then, while it is a frame the length field says is not
// whole, the next pieces, each within 200 ms of the last and never past `bound`. A wrong
// length field thus costs 200 ms at most, and what arrived is judged as it is.
QByteArray ReadReply(ScaleLink& link, QDeadlineTimer bound = QDeadlineTimer(ReplyWaitMs));

// Reads again while nothing has arrived and `limitMs` have not passed since the call, which
// follows the request at once: how the reception waits for each block.
QByteArray AwaitReply(ScaleLink& link, int limitMs);

}  // namespace tarvonix
