/*
 * Lays out request parameters in the worker's RequestBuffer; the frame is built from there later,
 * so no other request may be put in between.
 */
#include "protocol/ScaleCommands.h"

#include "protocol/RequestBuffer.h"

#include <algorithm>

namespace tarvonix {

quint16 FileMask(int fileNumber) {
    if (fileNumber < FirstScaleFile || fileNumber > LastScaleFile)
        return 0;
    // File 1 is bit 0, so file 8 gives 0x80.
    return quint16(1u << (fileNumber - 1));
}

qsizetype PutEraseRequest(quint16 fileMask) {
    PutU16(1, fileMask);
    // Written although zero, because the area keeps bytes of earlier requests.
    RequestBuffer()[3] = 0;
    RequestBuffer()[4] = 0;
    return 4;
}

qsizetype PutReadBlockRequest(quint8 fileNumber, quint16 blockNumber) {
    RequestBuffer()[1] = fileNumber;
    RequestBuffer()[2] = 0;
    RequestBuffer()[3] = 0;
    PutU16(4, blockNumber);
    return 5;
}

qsizetype PutWriteBlockRequest(quint8 fileNumber,
                               quint16 blockCount,
                               quint16 blockNumber,
                               quint16 dataCount,
                               QByteArrayView data) {
    RequestBuffer()[1] = fileNumber;
    PutU16(2, blockCount);
    PutU16(4, blockNumber);
    PutU16(6, dataCount);
    PutBytes(8, data);
    // Seven fixed bytes precede the data, so six date bytes give 13; the cap matches what PutBytes
    // lets fit.
    return std::min<qsizetype>(7 + data.size(), MaxParameterCount);
}

}  // namespace tarvonix
