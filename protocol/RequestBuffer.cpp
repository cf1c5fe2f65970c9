#include "protocol/RequestBuffer.h"

#include "protocol/ScaleFrame.h"

#include <algorithm>

namespace tarvonix {

thread_local std::array<quint8, RequestBufferSize> RequestBuffer{};

void PutU16(qsizetype index, quint16 value) {
    RequestBuffer.at(index) = quint8(value & 0xFF);
    RequestBuffer.at(index + 1) = quint8(value >> 8);
}

void PutBytes(qsizetype index, QByteArrayView bytes) {
    const qsizetype count = std::clamp<qsizetype>(RequestBufferSize - index, 0, bytes.size());
    std::copy_n(reinterpret_cast<const quint8*>(bytes.data()), count,
                RequestBuffer.begin() + index);
}

QByteArray BuildRequestFrame(quint8 command, qsizetype parameterCount) {
    if (parameterCount < 0 || parameterCount > MaxParameterCount)
        return {};
    RequestBuffer[0] = command;
    return BuildFrame(command, QByteArrayView(RequestBuffer.data() + 1, parameterCount));
}

}  // namespace tarvonix
