/*
 * Checks that badCrcAfter spoils only the CRC of replies, and only once the set number of requests
 * in an exchange has passed. Apply gets each request with its sound reply, because the requests
 * drive the count.
 */
#include "tools/sim/FaultSession.h"
#include "tools/sim/SimulatedScale.h"

#include "protocol/ScaleFrame.h"

#include <gtest/gtest.h>

namespace tarvonix {
namespace {

TEST(FaultSession, BadCrcAfterSpoilsTheCrcAloneOfEachLaterReply) {
    const QByteArray open = BuildFrame(0x80, {});
    const QByteArray read = BuildFrame(0x85, QByteArray::fromHex("0100000100"));
    const QByteArray block = BuildFrame(0x85, QByteArray::fromHex("01010001000300616263"));
    // -1 turns the fault off, 0 spoils even the reply to 128, and 3 spoils only the fourth.
    for (int after : {-1, 0, 1, 3}) {
        FaultOptions options;
        options.badCrcAfter = after;
        FaultSession faults(options);
        // Two exchanges on one link: the count starts again at each 128.
        for (int exchange = 0; exchange < 2; ++exchange) {
            for (int request = 1; request <= 4; ++request) {
                SCOPED_TRACE(testing::Message() << "after " << after << ", exchange " << exchange
                                                << ", request " << request);
                const QByteArray sound = request == 1 ? open : block;
                const QByteArray reply = faults.Apply(request == 1 ? open : read, sound).reply;
                if (after < 0 || request <= after) {
                    EXPECT_EQ(reply, sound);
                    continue;
                }
                // Must stop the test on failure, since the loop below indexes by this size.
                ASSERT_EQ(reply.size(), sound.size());
                EXPECT_FALSE(SimulatedScale::HasValidCrc(reply));
                EXPECT_EQ(reply.chopped(2), sound.chopped(2));
                // Both bytes are inverted, so the CRC 80 00 of the open reply becomes 7F FF.
                for (qsizetype i = reply.size() - 2; i < reply.size(); ++i)
                    EXPECT_EQ(quint8(reply[i]), quint8(~sound[i])) << "CRC byte " << i;
            }
        }
    }
}

}  // namespace
}  // namespace tarvonix
