#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>

namespace tarvonix {

// The one area in which every request is assembled: the command code at index 0 (the sender
// puts it there), the parameter bytes from index 1. Bytes past the ones sent keep what earlier
// requests left. Each thread has its own, so that scales served at once never mix their requests.
inline constexpr qsizetype RequestBufferSize = 16385;
inline constexpr qsizetype MaxParameterCount = RequestBufferSize - 1;
using RequestArea = std::array<quint8, RequestBufferSize>;
// The calling thread's own: scales served at once each put their requests into theirs.
RequestArea& RequestBuffer();

// Little-endian 16-bit value at `index`.
void PutU16(qsizetype index, quint16 value);
// `bytes` from `index` on, as many as fit.
void PutBytes(qsizetype index, QByteArrayView bytes);

// Puts `command` at index 0 and returns the frame of indexes 0 to n; empty when n is outside
// 0..MaxParameterCount.
QByteArray BuildRequestFrame(quint8 command, qsizetype parameterCount);

}  // namespace tarvonix
