#include "tools/sim/FaultSession.h"

#include "protocol/ScaleFrame.h"

namespace tarvonix {

namespace {

constexpr quint8 CommandOpen = 0x80;
constexpr quint8 CommandRead = 0x85;
constexpr qsizetype BlockNumberOffset = 9;  // in a block reply, after the file and block count

// The same block reply, naming the block after the one it holds.
QByteArray Misnumbered(const QByteArray& reply) {
    const qsizetype payloadSize = reply.size() - FrameOverhead;
    if (payloadSize < 6 || quint8(reply[5]) != CommandRead)
        return reply;
    QByteArray parameters = reply.sliced(6, payloadSize - 1);
    const quint16 block = ReadU16(reply, BlockNumberOffset) + 1;
    parameters[BlockNumberOffset - 6] = char(block & 0xFF);
    parameters[BlockNumberOffset - 5] = char(block >> 8);
    return BuildFrame(CommandRead, parameters);
}

constexpr quint8 CommandWrite = 0x82;
constexpr quint8 ReplyMissing = 0x46;  // "F"

// The same reply to 130 or 133 (a block, an acknowledgement or an "F") naming the next file
// number, in a sound frame: what a firmware that mixes up its requests sends.
QByteArray NamingAnotherFile(const QByteArray& reply) {
    const qsizetype payloadSize = reply.size() - FrameOverhead;
    if (payloadSize < 2)
        return reply;
    const quint8 code = quint8(reply[5]);
    if (code != CommandRead && code != CommandWrite && code != ReplyMissing)
        return reply;
    QByteArray parameters = reply.sliced(6, payloadSize - 1);
    parameters[0] = char(quint8(parameters[0]) + 1);
    return BuildFrame(code, parameters);
}

// The same frame with both CRC bytes inverted, so that it can never pass. A cut discovery
// answer is no whole frame and has no CRC to spoil.
QByteArray WithWrongCrc(QByteArray reply) {
    if (ExpectedFrameSize(reply) != reply.size() || reply.size() <= FrameOverhead)
        return reply;
    reply[reply.size() - 2] = char(~reply[reply.size() - 2]);
    reply[reply.size() - 1] = char(~reply[reply.size() - 1]);
    return reply;
}

}  // namespace

FaultSession::FaultSession(const FaultOptions& options) : options_(options) {
    Restart();
}

void FaultSession::Restart() {
    requests_ = 0;
    dropped_ = options_.dropAfter == 0;
    random_.seed(options_.seed);
}

FaultDecision FaultSession::Apply(QByteArrayView request, QByteArray reply) {
    if (request.size() > 5 && quint8(request[5]) == CommandOpen)
        Restart();
    ++requests_;
    // A serial line cannot be dropped: the scale keeps quiet until the next exchange instead.
    if (dropped_ || (options_.silentAfter >= 0 && requests_ > options_.silentAfter))
        return {};
    FaultDecision decision;
    if (options_.streamAfter >= 0 && requests_ > options_.streamAfter) {
        decision.stream = true;
        dropped_ = true;  // nothing is answered after the stream has begun
        return decision;
    }
    if (options_.misnumberAfter >= 0 && requests_ > options_.misnumberAfter)
        reply = Misnumbered(reply);
    if (options_.otherFileAfter >= 0 && requests_ > options_.otherFileAfter)
        reply = NamingAnotherFile(reply);
    // After the misnumbering, which builds its frame with a sound CRC.
    if (options_.badCrcAfter >= 0 && requests_ > options_.badCrcAfter)
        reply = WithWrongCrc(std::move(reply));
    if (options_.garbageAfter >= 0 && requests_ > options_.garbageAfter && !reply.isEmpty()) {
        for (char& byte : reply)
            byte = char(random_() & 0xFF);
        // Never the frame header, so that a reader judges the bytes as they came.
        if (reply[0] == FrameHeader[0])
            reply[0] = char(~reply[0]);
    }
    decision.reply = std::move(reply);
    if (options_.dropAfter > 0 && requests_ >= options_.dropAfter) {
        decision.closeAfter = true;
        dropped_ = true;
    }
    return decision;
}

}  // namespace tarvonix
