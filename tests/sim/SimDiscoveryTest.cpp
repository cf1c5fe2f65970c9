#include "support/NetworkNamespace.h"
#include "support/SimProcess.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace tarvonix {
namespace {

// Inside the namespace: two simulators on the two ends of a veth pair hear one broadcast and
// each answers from its own address with its own length and mode.
void CheckDiscoveryInsideNamespace() {
    for (const char* command : {"link set lo up", "link add tvx0 type veth peer name tvx1",
                                "addr add 10.77.0.1/24 dev tvx0", "addr add 10.77.0.2/24 dev tvx1",
                                "link set tvx0 up", "link set tvx1 up"})
        ASSERT_TRUE(RunIp(command));

    SimProcess first;
    ASSERT_TRUE(
        first.Start({QStringLiteral("--discovery"), QStringLiteral("--address"),
                     QStringLiteral("10.77.0.2"), QStringLiteral("--mode"), QStringLiteral("2")}));
    SimProcess second;
    ASSERT_TRUE(second.Start({QStringLiteral("--discovery"), QStringLiteral("--no-tcp"),
                              QStringLiteral("--address"), QStringLiteral("10.77.0.1"),
                              QStringLiteral("--mode"), QStringLiteral("0"),
                              QStringLiteral("--discovery-length"), QStringLiteral("33")}));

    QUdpSocket socket;
    ASSERT_TRUE(socket.bind(QHostAddress::AnyIPv4, 0));
    const QByteArray request = QByteArray::fromHex("F855CE0100000000");
    ASSERT_EQ(socket.writeDatagram(request, QHostAddress(QStringLiteral("10.77.0.255")), 5001),
              request.size());
    QMap<QString, QByteArray> answers;
    const QDeadlineTimer deadline(5000);
    while (answers.size() < 2 && !deadline.hasExpired()) {
        if (!socket.hasPendingDatagrams() &&
            !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        const QNetworkDatagram answer = socket.receiveDatagram();
        EXPECT_EQ(answer.senderPort(), 5001);
        answers.insert(answer.senderAddress().toString(), answer.data());
    }
    ASSERT_EQ(answers.keys(),
              (QStringList{QStringLiteral("10.77.0.1"), QStringLiteral("10.77.0.2")}));
    EXPECT_EQ(answers[QStringLiteral("10.77.0.2")].size(), 34);
    EXPECT_EQ(answers[QStringLiteral("10.77.0.2")].mid(16, 1), QByteArray(1, 2));
    EXPECT_EQ(answers[QStringLiteral("10.77.0.1")].size(), 33);
    EXPECT_EQ(answers[QStringLiteral("10.77.0.1")].mid(16, 1), QByteArray(1, 0));
    EXPECT_EQ(first.Stop(), 0);
    EXPECT_EQ(second.Stop(), 0);
}

// The discovery listens on every address and answers broadcasts, so it is tried only inside a
// user and network namespace that the test makes.
TEST(SimDiscovery, SimulatorsAnswerABroadcastFromTheirOwnAddresses) {
    if (NamespaceStage() == 0) {
        RunCurrentTestInNamespace();
        return;
    }
    CheckDiscoveryInsideNamespace();
}

}  // namespace
}  // namespace tarvonix
