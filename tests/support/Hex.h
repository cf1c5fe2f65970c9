#pragma once

#include <QByteArray>

namespace tarvonix::test {

// Bytes as the tests write them down: hex digits, with blanks between fields for reading.
inline QByteArray Hex(const char* text) {
    return QByteArray::fromHex(text);
}

}  // namespace tarvonix::test
