#pragma once

#include <QString>
#include <QStringList>

namespace tarvonix {

// The dotted IPv4 addresses of this computer's own interfaces, loopback included, in the
// system's order. An answer to the search from one of them is this computer's, not a scale's.
QStringList GetLocalAddresses();

// The first of GetLocalAddresses that is not loopback; empty when there is none.
QString GetLocalIP();

// Appends, index-aligned, the dotted address and net mask of every IPv4 address of the
// interfaces that can broadcast and are not loopback, in the system's order. Whether an
// interface is up is not looked at.
void GetInterfaceList(QStringList& ips, QStringList& masks);

// The directed broadcast address of an interface, "192.168.1.255" for "192.168.1.57" and
// "255.255.255.0". Any text gives some address: each text is read from its end, digits
// weigh 1, 10 and 100 within an octet (more digits are ignored), "." steps to the octet
// before (past the first octet the rest is ignored), anything else is skipped, and an octet
// keeps its low 8 bits.
QString CalcBroadcast(const QString& ip, const QString& mask);

}  // namespace tarvonix
