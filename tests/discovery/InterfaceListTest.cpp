#include "support/NetworkNamespace.h"

#include "link/NetworkInterfaces.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <algorithm>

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

// This computer's own addresses are those of every interface that is up, loopback's included,
// whatever the host name names; the one the log calls "Local IP" is the first that is not
// loopback's.
TEST(InterfaceList, OwnAddressesAreThoseOfTheInterfaces) {
    if (NamespaceStage() == 0) {
        RunCurrentTestInNamespace();
        return;
    }
    for (const char* command :
         {"link set lo up", "link add tvx0 type veth peer name tvx1",
          "addr add 10.77.0.1/24 dev tvx0", "addr add 10.79.0.1/16 dev tvx0",
          "addr add 10.78.0.1/32 dev tvx1", "link set tvx0 up", "link set tvx1 up"})
        ASSERT_TRUE(RunIp(command));
    ASSERT_TRUE(SetHostName("10.77.0.9"));

    const QStringList own = OwnAddresses();
    ASSERT_EQ(own.size(), 4) << own.join(u' ').toStdString();
    EXPECT_EQ(GetLocalAddresses(), own);
    const auto firstOutside = std::find_if(own.begin(), own.end(), [](const QString& address) {
        return !address.startsWith(QLatin1String("127."));
    });
    ASSERT_NE(firstOutside, own.end());
    EXPECT_EQ(GetLocalIP(), *firstOutside);

    // With only loopback up there is no such address.
    ASSERT_TRUE(RunIp("link set tvx0 down"));
    ASSERT_TRUE(RunIp("link set tvx1 down"));
    EXPECT_EQ(GetLocalAddresses(), QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(GetLocalIP(), QString());
}

}  // namespace
}  // namespace tarvonix
