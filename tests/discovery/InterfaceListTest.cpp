#include "support/NetworkNamespace.h"

#include "link/USock.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tarvonix {
namespace {

// Inside the namespace: loopback, a veth end that is up with two addresses, and its peer that is
// down with one. Every IPv4 address but loopback's is listed, in the order `ip` lists them.
void CheckInterfaceListInsideNamespace() {
    for (const char* command : {"link set lo up", "link add tvx0 type veth peer name tvx1",
                                "addr add 10.77.0.1/24 dev tvx0", "addr add 10.79.0.1/16 dev tvx0",
                                "addr add 10.78.0.1/24 dev tvx1", "link set tvx0 up"})
        ASSERT_TRUE(RunIp(command));

    const ToolRun listing =
        RunTool(FindTool("ip"), QString::fromLatin1("-o -4 addr show").split(QLatin1Char(' ')));
    ASSERT_TRUE(listing.ok) << listing.output.constData();
    const QRegularExpression entry(QStringLiteral("^\\d+: (\\S+)\\s+inet ([\\d.]+)/(\\d+)"));
    QStringList expectedIps{QStringLiteral("before")};
    QStringList expectedMasks{QStringLiteral("before")};
    for (const QString& line : QString::fromLatin1(listing.output).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = entry.match(line);
        if (!match.hasMatch() || match.captured(1) == QLatin1String("lo"))
            continue;
        const int prefix = match.captured(3).toInt();
        expectedIps.append(match.captured(2));
        expectedMasks.append(QHostAddress(prefix == 0 ? 0u : ~0u << (32 - prefix)).toString());
    }
    ASSERT_EQ(expectedIps.size(), 4) << listing.output.constData();

    QStringList ips{QStringLiteral("before")};
    QStringList masks{QStringLiteral("before")};
    GetInterfaceList(ips, masks);
    EXPECT_EQ(ips, expectedIps);
    EXPECT_EQ(masks, expectedMasks);
    EXPECT_TRUE(ips.contains(QStringLiteral("10.78.0.1")));  // its interface is down
    EXPECT_FALSE(ips.contains(QStringLiteral("127.0.0.1")));
    const qsizetype at = ips.indexOf(QStringLiteral("10.79.0.1"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(masks.at(at), QStringLiteral("255.255.0.0"));
}

TEST(InterfaceList, BroadcastInterfacesOnlyInTheSystemsOrder) {
    if (NamespaceStage() == 0) {
        RunCurrentTestInNamespace();
        return;
    }
    CheckInterfaceListInsideNamespace();
}

TEST(InterfaceList, LocalAddressIsWhatTheHostNameNames) {
    if (NamespaceStage() == 0) {
        RunCurrentTestInNamespace();
        return;
    }
    ASSERT_TRUE(SetHostName("10.77.0.9"));
    EXPECT_EQ(GetLocalIP(), QStringLiteral("10.77.0.9"));
    // Found in the hosts file with ::1 beside it: the IPv4 address is taken.
    ASSERT_TRUE(SetHostName("localhost"));
    EXPECT_EQ(GetLocalIP(), QStringLiteral("127.0.0.1"));
}

}  // namespace
}  // namespace tarvonix
