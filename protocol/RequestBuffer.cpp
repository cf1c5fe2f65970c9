/*
 * Requests are assembled in place: callers put parameters into the thread's area, then the frame
 * is built from them before the next request overwrites them.
 */
#include "protocol/RequestBuffer.h"

#include "protocol/ScaleFrame.h"

#include <algorithm>

namespace tarvonix {

RequestArea& RequestBuffer() {
    thread_local RequestArea area{};
    return area;
}

void PutU16(qsizetype index, quint16 value) {
    // at() throws std::out_of_range for an index outside the area.
    RequestBuffer().at(index) = quint8(value & 0xFF);
    RequestBuffer().at(index + 1) = quint8(value >> 8);
}

void PutBytes(qsizetype index, QByteArrayView bytes) {
    // At index 16380, ten bytes are cut to 5.
    const qsizetype count = std::clamp<qsizetype>(RequestBufferSize - index, 0, bytes.size());
    std::copy_n(reinterpret_cast<const quint8*>(bytes.data()), count,
                RequestBuffer().begin() + index);
}

QByteArray BuildRequestFrame(quint8 command, qsizetype parameterCount) {
    if (parameterCount < 0 || parameterCount > MaxParameterCount)
        return {};
    RequestArea& area = RequestBuffer();
    area[0] = command;
    // The command is passed separately, so the view starts at index 1.
    return BuildFrame(command, QByteArrayView(area.data() + 1, parameterCount));
}

}  // namespace tarvonix
