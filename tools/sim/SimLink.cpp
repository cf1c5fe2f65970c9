/*
 * Turns received bytes into timed replies. Whole frames go to the scale, its answers through the
 * faults, and the results into an outbox that a single-shot timer empties in order. A stream fault
 * bypasses the outbox and keeps writing random bytes. A closing reply ends the link once it is
 * written, and requests behind it are dropped.
 */
#include "tools/sim/SimLink.h"

#include "protocol/ScaleFrame.h"
#include "tools/sim/RequestLog.h"
#include "tools/sim/SimulatedScale.h"

#include <algorithm>

namespace tarvonix {

namespace {

// A streaming scale keeps this much on its way, written in pieces of the second size.
constexpr qint64 StreamBacklog = 1 << 20;
constexpr qsizetype StreamPiece = 1 << 16;

}  // namespace

SimLink::SimLink(QString name,
                 SimulatedScale& scale,
                 const FaultOptions& faults,
                 RequestLog& log,
                 QObject* parent)
    : QObject(parent),
      name_(std::move(name)),
      scale_(scale),
      options_(faults),
      faults_(faults),
      log_(log) {
    clock_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { SendDuePieces(); });
}

SimLink::~SimLink() {
    scale_.EndExchange();
}

void SimLink::ReceiveBytes(QByteArrayView bytes) {
    gatherer_.Append(bytes, clock_.elapsed());
    for (QByteArray request = gatherer_.TakeFrame(); !request.isEmpty();
         request = gatherer_.TakeFrame()) {
        // Also true when an earlier frame of this same loop closed the link; what follows is
        // neither answered nor logged.
        if (closed_)
            return;
        // The scale answers every sound frame and nothing else.
        QByteArray answer = scale_.Answer(request);
        if (answer.isEmpty()) {
            log_.Write(name_, request, "(damaged, ignored)");
            continue;
        }
        log_.Write(name_, request);
        FaultDecision decision = faults_.Apply(request, std::move(answer));
        if (decision.stream) {
            StartStream();
            continue;
        }
        // A link that cannot close must go on taking requests, so closed_ stays false there.
        decision.closeAfter = decision.closeAfter && CanClose();
        const qint64 due = clock_.elapsed() + options_.delayMs;
        QByteArray& reply = decision.reply;
        // One byte at least is left for the second piece: 40 bytes split into 20 and 20, 8 into 5
        // and 3, 4 into 3 and 1.
        if (options_.split && reply.size() > 1) {
            // The first piece holds at least the header and the length field.
            const qsizetype first =
                std::min(std::max<qsizetype>(reply.size() / 2, 5), reply.size() - 1);
            Schedule(due, reply.left(first), false);
            Schedule(due + options_.splitGapMs, reply.mid(first), decision.closeAfter);
        } else {
            Schedule(due, std::move(reply), decision.closeAfter);
        }
        if (decision.closeAfter)
            closed_ = true;
    }
}

void SimLink::StartStream() {
    if (streamTimer_.isActive())
        return;
    // Goes out directly, ahead of pieces still waiting in the outbox.
    WriteBytes(QByteArray::fromHex("F855CEFFFF"));
    QObject::connect(&streamTimer_, &QTimer::timeout, this, [this] {
        if (closed_) {
            streamTimer_.stop();
            return;
        }
        // Topping up to a limit lets a slow reader hold the stream back instead of growing the
        // queue without end.
        while (PendingBytes() < StreamBacklog) {
            QByteArray piece(StreamPiece, Qt::Uninitialized);
            for (char& byte : piece)
                byte = char(random_() & 0xFF);
            WriteBytes(piece);
        }
    });
    streamTimer_.start(1);
}

void SimLink::Schedule(qint64 dueMs, QByteArray bytes, bool closeAfter) {
    // An empty reply must still pass when it carries the close.
    if (bytes.isEmpty() && !closeAfter)
        return;
    // Keeps replies in order: with a second piece due at 50 ms, a reply due at 10 ms waits until
    // 50.
    if (!outbox_.empty())
        dueMs = std::max(dueMs, outbox_.back().dueMs);
    outbox_.push_back({dueMs, std::move(bytes), closeAfter});
    SendDuePieces();
}

void SimLink::SendDuePieces() {
    while (!outbox_.empty() && outbox_.front().dueMs <= clock_.elapsed()) {
        Piece piece = std::move(outbox_.front());
        outbox_.pop_front();
        if (!piece.bytes.isEmpty())
            WriteBytes(piece.bytes);
        if (piece.closeAfter) {
            outbox_.clear();
            CloseLink();
            return;
        }
    }
    if (!outbox_.empty())
        timer_.start(int(std::max<qint64>(0, outbox_.front().dueMs - clock_.elapsed())));
}

}  // namespace tarvonix
