#pragma once

#include <QByteArray>
#include <QList>

#include "link/ScaleLink.h"

namespace tarvonix::test {

// A link without a socket. `waiting` holds the pieces the link would deliver, one per read; an
// empty piece is a read that found nothing. Each write queues the next scripted reply.
class ScriptedLink : public ScaleLink {
public:
    QList<QByteArray> waiting;
    QList<QList<QByteArray>> replies;
    QList<QByteArray> written;
    QList<qint64> moreBoundsMs;
    int reads = 0;
    bool broken = false;
    bool byLength = true;  // false: a serial line, whose replies end where it falls quiet

    void DiscardInput() override { waiting.clear(); }
    bool Write(QByteArrayView frame) override {
        if (broken)
            return false;
        written.append(frame.toByteArray());
        if (!replies.isEmpty())
            waiting += replies.takeFirst();
        return true;
    }
    QByteArray ReadOnce(QDeadlineTimer, WholeReplyTest) override { return Next(); }
    QByteArray ReadMore(QDeadlineTimer bound) override {
        moreBoundsMs.append(bound.remainingTime());
        return Next();
    }
    bool IsBroken() const override { return broken; }
    bool FramesByLength() const override { return byLength; }

private:
    QByteArray Next() {
        ++reads;
        return broken || waiting.isEmpty() ? QByteArray() : waiting.takeFirst();
    }
};

}  // namespace tarvonix::test
