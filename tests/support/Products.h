#pragma once

#include <QByteArray>
#include <optional>

namespace tarvonix::test {

// A record of products.dat: the PLU (4 bytes), the length of what follows (2 bytes), both
// little-endian, then `body`. `length` puts another value in the length field, for readers that
// must not depend on it.
inline QByteArray ProductRecord(quint32 plu,
                                const QByteArray& body,
                                std::optional<quint16> length = std::nullopt) {
    const quint16 field = length.value_or(quint16(body.size()));
    QByteArray record;
    for (int i = 0; i < 4; ++i)
        record += char((plu >> (8 * i)) & 0xFF);
    record += char(field & 0xFF);
    record += char(field >> 8);
    return record + body;
}

}  // namespace tarvonix::test
