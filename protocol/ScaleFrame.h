#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tarvonix {

// F8 55 CE, 16-bit payload length, payload (command code first), 16-bit CRC of the payload.
// Multi-byte numbers are little-endian.
inline constexpr char FrameHeader[3] = {'\xF8', '\x55', '\xCE'};
inline constexpr qsizetype FrameOverhead = 7;  // header, length field and CRC

// The whole frame for command `command` with its parameter bytes.
QByteArray BuildFrame(quint8 command, QByteArrayView parameters);

// The length a frame will have once whole, judged from its first bytes: -1 when they do not
// start with the header or are too few to hold the length field.
qsizetype ExpectedFrameSize(QByteArrayView received);

// Whether `received` is one whole frame as a scale must send it: the header, a length field
// that matches the bytes received, and the CRC of the payload as the program computes it for its
// own requests. Only such a reply may justify destroying anything in a scale.
bool IsSoundFrame(QByteArrayView received);

// Little-endian 16-bit field at `offset`; 0 where the bytes do not reach.
quint16 ReadU16(QByteArrayView bytes, qsizetype offset);

}  // namespace tarvonix
