/*
 * Reads the system's network interfaces through Qt and does the IPv4 arithmetic for broadcasts on
 * dotted text. Both listing paths turn addresses into text through one helper, while the broadcast
 * calculation parses text with its own lenient reader and never fails. No state is kept, so each
 * call asks the system afresh.
 */
#include "link/NetworkInterfaces.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <array>

namespace tarvonix {
namespace {

using Octets = std::array<quint8, 4>;

// Read from the last character backwards; a text that is no address still gives four octets.
Octets ReadOctets(const QString& text) {
    Octets octets{};
    std::array<unsigned, 4> values{};
    int octet = 3;
    unsigned weight = 1;
    // The octet test ends the loop at a fourth dot, before the index could fall below 0.
    for (qsizetype at = text.size() - 1; at >= 0 && octet >= 0; --at) {
        const QChar c = text.at(at);
        if (c == QLatin1Char('.')) {
            --octet;
            weight = 1;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // After three digits the weight is 1000, so "1234" reads as 234; the sum stays within
            // 999, and "300" is later cut to 44.
            if (weight <= 100) {
                values[octet] += unsigned(c.unicode() - u'0') * weight;
                weight *= 10;
            }
        }
    }
    for (int i = 0; i < 4; ++i)
        octets[i] = quint8(values[i] & 0xFF);
    return octets;
}

// Going through the 32-bit value gives an IPv4-mapped IPv6 address the plain dotted form; other
// IPv6 addresses give an empty string.
QString DottedIPv4(const QHostAddress& address) {
    bool ok = false;
    const quint32 value = address.toIPv4Address(&ok);
    return ok ? QHostAddress(value).toString() : QString();
}

}  // namespace

QStringList GetLocalAddresses() {
    QStringList addresses;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        const QString dotted = DottedIPv4(address);
        if (!dotted.isEmpty() && !addresses.contains(dotted))
            addresses.append(dotted);
    }
    return addresses;
}

QString GetLocalIP() {
    for (const QString& address : GetLocalAddresses()) {
        if (!QHostAddress(address).isLoopback())
            return address;
    }
    return {};
}

void GetInterfaceList(QStringList& ips, QStringList& masks) {
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::CanBroadcast) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = interface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            ips.append(DottedIPv4(entry.ip()));
            masks.append(DottedIPv4(entry.netmask()));
        }
    }
}

QString CalcBroadcast(const QString& ip, const QString& mask) {
    const Octets address = ReadOctets(ip);
    const Octets netMask = ReadOctets(mask);
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts.append(QString::number(quint8((address[i] & netMask[i]) | quint8(~netMask[i]))));
    return parts.join(QLatin1Char('.'));
}

}  // namespace tarvonix
