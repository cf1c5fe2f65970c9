#pragma once

#include <QByteArrayView>

namespace tarvonix {

// The commands the program sends, payload byte 0 of a request.
enum ScaleCommand : quint8 {
    CommandDiscover = 0,
    CommandOpen = 128,  // first request on every new link
    CommandErase = 129,
    CommandWriteBlock = 130,
    CommandReadBlock = 133,
};

// Scale file numbers 1 to 11.
inline constexpr int FirstScaleFile = 1;
inline constexpr int LastScaleFile = 11;

// Command 129's bit for one file; 0 for a number outside 1..11.
quint16 FileMask(int fileNumber);

// Each writes a request's parameter bytes into RequestBuffer from index 1 and returns their
// count, ready for a sender.
qsizetype PutEraseRequest(quint16 fileMask);
qsizetype PutReadBlockRequest(quint8 fileNumber, quint16 blockNumber);
// `dataCount` goes into the count field as given: the date frame says 1 for its six bytes.
qsizetype PutWriteBlockRequest(quint8 fileNumber,
                               quint16 blockCount,
                               quint16 blockNumber,
                               quint16 dataCount,
                               QByteArrayView data);

}  // namespace tarvonix
