#pragma once

#include "tools/sim/ScaleFolder.h"

#include <QByteArray>
#include <QList>

#include <map>

namespace tarvonix {

// `--refuse FILE:N`: the frame of command 130 that the scale answers with the refusal code.
struct RefuseRule {
    int file = 0;
    int frame = 0;
};

struct ScaleSettings {
    int blockSize = 1024;      // data bytes per block of command 133
    quint8 mode = 1;           // the mode byte of the discovery reply
    int discoveryLength = 34;  // bytes in the discovery reply
    QList<RefuseRule> refusals;
    quint8 refuseCode = 0x43;  // the reply code of `refusals`
    bool refuseErase = false;  // command 129 is answered with 43 hex and erases nothing
};

// A scale's side of the protocol: one whole request frame in, one reply frame out, the files
// kept in a folder. No sockets here; the links feed it.
class SimulatedScale {
public:
    static constexpr quint8 ReplyRefused = 0x43;  // "C"
    static constexpr quint8 ReplyMissing = 0x46;  // "F"

    SimulatedScale(ScaleFolder& folder, ScaleSettings settings);

    // The reply to one whole request frame; empty when the frame is damaged (no payload or a
    // wrong CRC), which a scale ignores.
    QByteArray Answer(QByteArrayView request);
    // The link that carried the exchange ended: nothing of it is kept open.
    void EndExchange() { folder_.Forget(); }

    static bool HasValidCrc(QByteArrayView frame);
    // The answer to the discovery request: `length` bytes with `mode` at offset 16. From 19
    // bytes on it is a whole frame; shorter answers are the start of the 19-byte one.
    static QByteArray DiscoveryReply(quint8 mode, int length);

private:
    QByteArray AnswerErase(QByteArrayView parameters);
    QByteArray AnswerWrite(QByteArrayView parameters);
    QByteArray AnswerRead(QByteArrayView parameters);
    bool Refuses(int file, int block);
    bool StoreBlock(int file, int blockNumber, QByteArrayView data);
    bool MergeRecords(QByteArrayView data);

    ScaleFolder& folder_;
    ScaleSettings settings_;
    // Frames of files 0 and 101 since the exchange began (command 128), for --refuse.
    std::map<int, int> framesInExchange_;
    // The block of each file written last and the file's size before it, so that a block sent
    // again (a serial retry) replaces itself instead of being appended twice.
    struct LastBlock {
        int number = 0;
        qint64 sizeBefore = 0;
    };
    std::map<int, LastBlock> lastBlocks_;
};

}  // namespace tarvonix
