#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>

namespace tarvonix {

// Tells whether the bytes read so far are one whole reply, so that a read may end there.
using WholeReplyTest = bool (*)(QByteArrayView received);

// The way bytes reach one scale. Sending a frame and gathering its reply are written once over
// this (protocol/ScaleExchange.h); a backend only moves bytes.
class ScaleLink {
public:
    virtual ~ScaleLink() = default;

    // Drops what already waits to be read, such as a late answer to an earlier request.
    virtual void DiscardInput() = 0;
    // Writes one whole frame; false when the link is broken.
    virtual bool Write(QByteArrayView frame) = 0;
    // One reply read: what the link delivers first. TCP waits until something arrives or `bound`
    // passes; a serial line reads once with its own time-outs, and ends the read early once
    // `whole` holds for what has come.
    virtual QByteArray ReadOnce(QDeadlineTimer bound, WholeReplyTest whole) = 0;
    // The next piece of a reply that came in parts: returns at the first bytes, or empty once
    // `bound` passes. Only asked of a link that frames replies by their length field.
    virtual QByteArray ReadMore(QDeadlineTimer bound) = 0;
    // Whether a reply is whole once its length field is satisfied (TCP), rather than when the
    // line falls quiet (serial).
    virtual bool FramesByLength() const { return true; }
    // A broken link stays broken: it writes nothing and every read returns empty at once.
    virtual bool IsBroken() const = 0;
    // Called when a reply did not come in time: a link that can end the exchange does, and is
    // broken from then on, since a reply that came late would be taken for the next request's.
    // A serial line cannot be ended; its reads keep their own time-outs.
    virtual void EndExchange() {}
    // Ends the link once its scale has been served. A serial line leaves the port open: the next
    // port to open closes it.
    virtual void Close() {}

    // Whether anything ever came back: a scale that never answered was not reached, whatever
    // the connection said.
    bool Answered() const { return answered_; }
    void NoteAnswered() { answered_ = true; }

private:
    bool answered_ = false;
};

}  // namespace tarvonix
