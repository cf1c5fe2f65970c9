/*
 * Checks how the gatherer cuts whole request frames out of bytes that come in arbitrary pieces.
 * Append adds bytes with their time, and TakeFrame hands out one frame per call, or an empty array
 * when none is complete.
 */
#include "tools/sim/RequestGatherer.h"

#include <QList>

#include <gtest/gtest.h>

namespace tarvonix {
namespace {

const QByteArray Open = QByteArray::fromHex("F855CE0100808000");
const QByteArray Read = QByteArray::fromHex("F855CE060085010000 01004D57");

QList<QByteArray> Gather(const QList<QByteArray>& pieces) {
    RequestGatherer gatherer;
    QList<QByteArray> frames;
    for (const QByteArray& piece : pieces) {
        gatherer.Append(piece, 0);
        // One piece may complete several frames, so frames are taken until none is left.
        for (QByteArray frame = gatherer.TakeFrame(); !frame.isEmpty();
             frame = gatherer.TakeFrame())
            frames.append(frame);
    }
    return frames;
}

TEST(RequestGatherer, TakesFramesByTheirLengthField) {
    // In the noise case, F8 and F8 55 look like headers begun; neither may swallow the real header
    // that follows.
    const struct {
        const char* name;
        QList<QByteArray> pieces;
        QList<QByteArray> frames;
    } cases[] = {
        {"whole", {Read}, {Read}},
        {"byte by byte",
         [] {
             QList<QByteArray> bytes;
             for (char c : Read)
                 bytes.append(QByteArray(1, c));
             return bytes;
         }(),
         {Read}},
        {"header cut", {Read.left(2), Read.mid(2, 4), Read.mid(6)}, {Read}},
        {"two in one piece", {Open + Read}, {Open, Read}},
        {"noise before", {QByteArray::fromHex("00F8F855") + Read.left(3), Read.mid(3)}, {Read}},
        {"unfinished", {Read.left(12)}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Gather(c.pieces), c.frames) << c.name;
}

TEST(RequestGatherer, GivesUpAFrameLeftUnfinished) {
    RequestGatherer gatherer;
    gatherer.Append(Read.left(7), 0);
    // The seven old bytes promise a frame of 13. Were they kept, the first six bytes of Open would
    // be taken as its end.
    gatherer.Append(Open, RequestGatherer::GiveUpMs + 1);
    EXPECT_EQ(gatherer.TakeFrame(), Open);
}

}  // namespace
}  // namespace tarvonix
