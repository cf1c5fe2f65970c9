// An interface's address and mask, any text, into its broadcast address.

#include <QHostAddress>
#include <QRegularExpression>

#include "FuzzSupport.h"
#include "link/NetworkInterfaces.h"

using namespace tarvonix;

namespace {

// A plain dotted address of four decimal octets, as the system lists an interface's.
std::optional<quint32> PlainAddress(const QString& text) {
    static const QRegularExpression plain(
        QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"));
    const QRegularExpressionMatch match = plain.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    quint32 value = 0;
    for (int i = 1; i <= 4; ++i) {
        const uint octet = match.captured(i).toUInt();
        if (octet > 255)
            return std::nullopt;
        value = value << 8 | octet;
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The address, a line break, the mask.
    const QByteArray input = fuzz::Bytes(data, size);
    const qsizetype cut = input.indexOf('\n');
    const QString ip = QString::fromUtf8(cut < 0 ? input : input.left(cut));
    const QString mask = QString::fromUtf8(cut < 0 ? QByteArray() : input.mid(cut + 1));

    const QString broadcast = CalcBroadcast(ip, mask);
    const std::optional<quint32> result = PlainAddress(broadcast);
    FUZZ_CHECK(result.has_value());
    FUZZ_CHECK(QHostAddress(broadcast).toString() == broadcast);

    const std::optional<quint32> address = PlainAddress(ip);
    const std::optional<quint32> netMask = PlainAddress(mask);
    if (address && netMask)
        FUZZ_CHECK(*result == ((*address & *netMask) | ~*netMask));
    return 0;
}
