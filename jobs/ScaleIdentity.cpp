/*
 * Turns scale entries into text keys and gathers entries that share a key, directly or through
 * others, into groups. A caller collects one key list per entry from ScaleIdentity, passing the
 * same lookup table each time, and hands the lists to GroupByScale. Prefixes such as "ip:" and
 * "device:" keep keys of different kinds from matching.
 */
#include "jobs/ScaleIdentity.h"

#include <QFileInfo>
#include <QHostInfo>

#include <algorithm>

#include "link/SerialPort.h"

namespace tarvonix {
namespace {

QString AddressKey(QHostAddress address) {
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (isIpv4)
        address = QHostAddress(ipv4);  // "::ffff:127.0.0.2" is 127.0.0.2
    return QStringLiteral("ip:") + address.toString();
}

}  // namespace

QStringList ScaleIdentity(const ScaleEntry& scale, QHash<QString, QList<QHostAddress>>& resolved) {
    if (!scale.IsSerial()) {
        // Parsed as the connection parses it.
        const QHostAddress address(scale.Host());
        if (!address.isNull())
            return {AddressKey(address)};
        const QString host = scale.Host().toLower();
        // The lookup blocks. A failed one is stored too, as an empty list, so the name is not
        // tried again and keeps only its "host:" key.
        if (!resolved.contains(host))
            resolved.insert(host, QHostInfo::fromName(host).addresses());
        QStringList keys{QStringLiteral("host:") + host};
        for (const QHostAddress& each : resolved.value(host))
            keys << AddressKey(each);
        return keys;
    }
    const int port = scale.PortNumber();
    const QString device = port != 0 ? PortDevice(port) : QString();
    if (device.isEmpty())
        return {QStringLiteral("item:") + scale.item};
    // Resolves symbolic links; empty when the path does not exist, and then the device name itself
    // is the key.
    const QString canonical = QFileInfo(device).canonicalFilePath();
    return {QStringLiteral("device:") + (canonical.isEmpty() ? device : canonical)};
}

std::vector<std::vector<size_t>> GroupByScale(const std::vector<QStringList>& identities) {
    std::vector<size_t> parent(identities.size());
    for (size_t index = 0; index < parent.size(); ++index)
        parent[index] = index;
    const auto root = [&](size_t index) {
        // Ends because a parent's index is never above its child's; each step also shortens the
        // path.
        while (parent[index] != index)
            index = parent[index] = parent[parent[index]];
        return index;
    };
    QHash<QString, size_t> lineOf;
    for (size_t index = 0; index < identities.size(); ++index) {
        // With keys {A}, {B}, {A, B}, entry 2 joins entry 0 through A, then B puts entry 1 under
        // root 0: one group of 0, 1, 2.
        for (const QString& key : identities[index]) {
            const auto found = lineOf.constFind(key);
            if (found == lineOf.cend()) {
                lineOf.insert(key, index);
                continue;
            }
            // The earlier line stays the group's root, so that groups keep list order.
            const size_t a = root(*found), b = root(index);
            if (a != b)
                parent[std::max(a, b)] = std::min(a, b);
        }
    }
    std::vector<std::vector<size_t>> groups;
    QHash<size_t, size_t> groupOf;
    for (size_t index = 0; index < identities.size(); ++index) {
        const size_t top = root(index);
        const auto found = groupOf.constFind(top);
        if (found != groupOf.cend()) {
            groups[*found].push_back(index);
        } else {
            // Read before the push, the size is the new group's index.
            groupOf.insert(top, groups.size());
            groups.push_back({index});
        }
    }
    return groups;
}

}  // namespace tarvonix
