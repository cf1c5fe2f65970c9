#include "link/NetworkInterfaces.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tarvonix {
namespace {

struct BroadcastCase {
    const char* ip;
    const char* mask;
    const char* broadcast;
};

TEST(CalcBroadcast, AddressAndMaskGiveTheDirectedBroadcast) {
    const BroadcastCase cases[] = {
        {"192.168.1.57", "255.255.255.0", "192.168.1.255"},
        {"10.1.2.3", "255.255.0.0", "10.1.255.255"},
        {"172.16.5.4", "255.240.0.0", "172.31.255.255"},
        {"10.77.0.130", "255.255.255.128", "10.77.0.255"},
        {"10.88.0.1", "255.255.255.255", "10.88.0.1"},
        {"10.0.0.1", "0.0.0.0", "255.255.255.255"},
        {"192.168.001.057", "255.255.255.000", "192.168.1.255"},
        // The text is read from its end: whatever it holds, four octets come out.
        {"", "", "255.255.255.255"},  // every octet 0
        {"...", "...", "255.255.255.255"},
        {"1.2", "255.255", "255.255.1.2"},                     // missing octets in front are 0
        {"10.0.0.", "255.255.255.0", "10.0.0.255"},            // a trailing dot: last octet 0
        {"5.1.2.3.4", "255.255.255.255", "1.2.3.4"},           // past the first octet: ignored
        {"192.168.1.300", "255.255.255.255", "192.168.1.44"},  // low 8 bits of 300
        {"1.2.3.1234", "255.255.255.255", "1.2.3.234"},        // a fourth digit weighs nothing
        {" 10.0.0.7\r\n", "255.255.255.0", "10.0.0.255"},      // blanks are skipped
        {"a1b.2x.3.4", "255.255.255.255", "1.2.3.4"},          // so is anything not a digit
        {"10.1.2.3", "255.255.0", "255.1.2.255"},              // a mask of three octets
        {"\xD0\x9F.1.2.3", "255.255.255.255", "0.1.2.3"},      // non-ASCII is skipped too
    };
    for (const BroadcastCase& c : cases)
        EXPECT_EQ(CalcBroadcast(QString::fromUtf8(c.ip), QString::fromUtf8(c.mask)),
                  QString::fromLatin1(c.broadcast))
            << c.ip << " " << c.mask;
}

TEST(CalcBroadcast, AnyJunkGivesADottedAddress) {
    const QRegularExpression dotted(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    QRandomGenerator random(20240521);
    const QString alphabet = QStringLiteral("0123456789....  x\u0416\uFFFF");
    for (int round = 0; round < 2000; ++round) {
        QString texts[2];
        for (QString& text : texts) {
            const int length = random.bounded(40);
            for (int i = 0; i < length; ++i)
                text += alphabet.at(random.bounded(int(alphabet.size())));
        }
        const QString broadcast = CalcBroadcast(texts[0], texts[1]);
        const QRegularExpressionMatch match = dotted.match(broadcast);
        ASSERT_TRUE(match.hasMatch()) << broadcast.toStdString();
        for (int octet = 1; octet <= 4; ++octet)
            ASSERT_LE(match.captured(octet).toInt(), 255) << broadcast.toStdString();
    }
}

}  // namespace
}  // namespace tarvonix
