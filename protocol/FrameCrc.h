#pragma once

#include <QtGlobal>

namespace tarvonix {

// CRC of a frame's payload: polynomial 0x1021, most significant bit first, no final XOR.
// Each byte enters the low end of the register after the shift, so this is not the
// CRC-16/XMODEM of the payload (that equals FrameCrc of the payload plus two zero bytes).
quint16 FrameCrc(quint16 start, const quint8* bytes, qsizetype count);

}  // namespace tarvonix
