/*
 * Builds frames and checks received ones against the same layout: the length field counts the
 * payload alone, and the CRC covers just those bytes. IsSoundFrame relies on ExpectedFrameSize to
 * settle header and length before it reads the CRC.
 */
#include "protocol/ScaleFrame.h"

#include "protocol/FrameCrc.h"

namespace tarvonix {

QByteArray BuildFrame(quint8 command, QByteArrayView parameters) {
    // The command code counts too: four parameters give a payload of 5 and a frame of 12 bytes.
    const qsizetype payloadSize = parameters.size() + 1;
    QByteArray frame;
    frame.reserve(payloadSize + FrameOverhead);
    frame.append(FrameHeader, 3);
    frame.append(char(payloadSize & 0xFF));
    frame.append(char((payloadSize >> 8) & 0xFF));
    frame.append(char(command));
    frame.append(parameters.data(), parameters.size());
    const quint16 crc =
        FrameCrc(0, reinterpret_cast<const quint8*>(frame.constData()) + 5, payloadSize);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

qsizetype ExpectedFrameSize(QByteArrayView received) {
    if (received.size() < 5 || !received.startsWith(QByteArrayView(FrameHeader, 3)))
        return -1;
    return ReadU16(received, 3) + FrameOverhead;
}

bool IsSoundFrame(QByteArrayView received) {
    const qsizetype size = ExpectedFrameSize(received);
    // A bad header yields -1, which no size equals; a frame of 7 bytes has no payload, hence no
    // command code.
    if (size != received.size() || size <= FrameOverhead)
        return false;
    const qsizetype payloadSize = size - FrameOverhead;
    const auto* payload = reinterpret_cast<const quint8*>(received.data()) + 5;
    return FrameCrc(0, payload, payloadSize) == ReadU16(received, 5 + payloadSize);
}

quint16 ReadU16(QByteArrayView bytes, qsizetype offset) {
    if (offset < 0 || offset + 2 > bytes.size())
        return 0;
    // The casts keep bytes from 0x80 up from being sign-extended into the high half.
    return quint16(quint8(bytes[offset]) | (quint8(bytes[offset + 1]) << 8));
}

}  // namespace tarvonix
