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

// Little-endian 16-bit field at `offset`; 0 where the bytes do not reach.
quint16 ReadU16(QByteArrayView bytes, qsizetype offset);

}  // namespace tarvonix
