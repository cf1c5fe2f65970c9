/*
 * Drives the simulated scale in memory, without sockets or a separate process: a request frame
 * goes into Answer, and the reply and the files in a temporary folder are checked. The helpers at
 * the top build requests, and the fixture joins the folder to a scale with chosen settings.
 * Uploads, erasures and refusals are judged by both the reply code and what is left on disk. The
 * last two tests check the discovery reply and the generated sales records directly, without the
 * fixture.
 */
#include "tools/sim/SalesRecords.h"
#include "tools/sim/ScaleFolder.h"
#include "tools/sim/SimulatedScale.h"

#include "protocol/ScaleFrame.h"
#include "support/Products.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace tarvonix {
namespace {

// Low byte first, so 0x0181 becomes 81 01. The explicit length keeps zero bytes, which would
// otherwise end the string.
QByteArray U16(int value) {
    const char bytes[] = {char(value & 0xFF), char((value >> 8) & 0xFF)};
    return QByteArray(bytes, 2);
}

QByteArray ReadRequest(int file, int block) {
    return BuildFrame(0x85, QByteArray(1, char(file)) + U16(0) + U16(block));
}

// The count is separate from the data so that a test can send a frame whose count disagrees with
// the bytes it carries. The parameters are file, number of blocks, block and count, seven bytes
// before the data.
QByteArray WriteRequest(int file, int blocks, int block, const QByteArray& data, int count) {
    return BuildFrame(0x82,
                      QByteArray(1, char(file)) + U16(blocks) + U16(block) + U16(count) + data);
}

QByteArray WriteRequest(int file, int blocks, int block, const QByteArray& data) {
    return WriteRequest(file, blocks, block, data, int(data.size()));
}

// Bit n - 1 of the mask stands for file n, so files 1 and 8 give 0x0081.
QByteArray EraseRequest(int mask) {
    return BuildFrame(0x81, U16(mask) + U16(0));
}

// The code follows three start bytes and two length bytes. A reply too short to have one gives 0,
// which also differs from ReplyRefused, so a test that must prove an answer came checks the size
// as well.
quint8 ReplyCode(const QByteArray& reply) {
    return reply.size() > 5 ? quint8(reply[5]) : 0;
}

// The members depend on their order: folder_ is built from the path of dir_, so dir_ has to be
// declared first. Members are destroyed in reverse, so the scale goes first and the directory
// last.
class SimulatedScaleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    void Put(const char* name, const QByteArray& bytes) {
        QFile file(dir_.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing file gives a marker text instead of an empty result, so it cannot be taken for an
    // empty file.
    QByteArray Get(const char* name) const {
        QFile file(dir_.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Replaces the scale of an earlier call, so a reference from that call must not be used any
    // more. The new scale starts with fresh state but works on the same folder, and files already
    // there stay.
    SimulatedScale& Scale(ScaleSettings settings = {}) {
        scale_.emplace(folder_, std::move(settings));
        return *scale_;
    }

    QTemporaryDir dir_;
    ScaleFolder folder_{dir_.path()};
    std::optional<SimulatedScale> scale_;
};

// The 2500 bytes make blocks of 1024, 1024 and 452. The content repeats every 256 bytes, so blocks
// 1 and 2 hold equal data and the block field at offset 9 is what tells them apart. Blocks count
// from 1, so both 0 and 4 lie outside the file and read as F.
TEST_F(SimulatedScaleTest, ServesAFileInBlocksAndFPastItsEnd) {
    QByteArray content(2500, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    Put("Products.dat", content);
    SimulatedScale& scale = Scale();

    QByteArray received;
    const int counts[] = {1024, 1024, 452};
    for (int block = 1; block <= 3; ++block) {
        const QByteArray reply = scale.Answer(ReadRequest(1, block));
        ASSERT_TRUE(SimulatedScale::HasValidCrc(reply));
        EXPECT_EQ(ReplyCode(reply), 0x85);
        EXPECT_EQ(ReadU16(reply, 7), 3) << "number of blocks";
        EXPECT_EQ(ReadU16(reply, 9), block);
        EXPECT_EQ(ReadU16(reply, 11), counts[block - 1]);
        received += reply.mid(13, ReadU16(reply, 11));
        EXPECT_EQ(reply.size(), 13 + counts[block - 1] + 2);
    }
    EXPECT_EQ(received, content);
    EXPECT_EQ(ReplyCode(scale.Answer(ReadRequest(1, 4))), SimulatedScale::ReplyMissing);
    EXPECT_EQ(ReplyCode(scale.Answer(ReadRequest(1, 0))), SimulatedScale::ReplyMissing);
}

// With 500 bytes to a block, 1100 bytes need three, and the third holds the remaining 100.
TEST_F(SimulatedScaleTest, BlockSizeIsASetting) {
    Put("Transact.dat", QByteArray(1100, 'x'));
    ScaleSettings settings;
    settings.blockSize = 500;
    const QByteArray reply = Scale(settings).Answer(ReadRequest(8, 3));
    EXPECT_EQ(ReadU16(reply, 7), 3);
    EXPECT_EQ(ReadU16(reply, 11), 100);
}

// An empty file is on disk here, yet no requested number returns a data block: reading an empty
// file gives the same F as a missing one or a number that has no file.
TEST_F(SimulatedScaleTest, AbsentEmptyAndUnknownFilesReadAsF) {
    Put("Format.dat", QByteArray());
    SimulatedScale& scale = Scale();
    for (int file : {2, 3, 0, 12, 255}) {
        const QByteArray reply = scale.Answer(ReadRequest(file, 1));
        EXPECT_GE(reply.size(), 6) << "file " << file;
        EXPECT_EQ(ReplyCode(reply), SimulatedScale::ReplyMissing) << "file " << file;
    }
}

// Several numbers share one file: 1 and 9 read the products, 8 and 11 the sales. The names on disk
// differ in case, and a match must not depend on it.
TEST_F(SimulatedScaleTest, FindsFilesByTheirNumbersWithoutRegardToCase) {
    Put("products.dat", "PRODUCTS");
    Put("TRANSACT.DAT", "SALES");
    Put("DateTime.dat", "DATE");
    SimulatedScale& scale = Scale();
    const struct {
        int file;
        QByteArray data;
    } cases[] = {{1, "PRODUCTS"}, {9, "PRODUCTS"}, {8, "SALES"}, {11, "SALES"}, {10, "DATE"}};
    for (const auto& c : cases)
        EXPECT_EQ(scale.Answer(ReadRequest(c.file, 1)).mid(13, c.data.size()), c.data)
            << "file " << c.file;
}

// Block 1 discards the older content and block 2 is appended. Sending block 2 again, as a sender
// does when a reply is lost, is answered without a refusal but adds nothing, so the file holds
// "first second" and not "first secondsecond". A later block 1 starts the file over, even on the
// same scale.
TEST_F(SimulatedScaleTest, UploadStartsAFileAtBlockOneAndTakesARepeatedBlockOnce) {
    for (auto [file, name] : {std::pair{1, "Products.dat"}, std::pair{5, "Text.dat"}}) {
        Put(name, "an older file");
        SimulatedScale& scale = Scale();
        for (const QByteArray& frame :
             {WriteRequest(file, 2, 1, "first "), WriteRequest(file, 2, 2, "second"),
              WriteRequest(file, 2, 2, "second")}) {
            const QByteArray reply = scale.Answer(frame);
            EXPECT_GE(reply.size(), 6);
            EXPECT_NE(ReplyCode(reply), SimulatedScale::ReplyRefused);
        }
        EXPECT_EQ(Get(name), "first second") << name;

        scale.Answer(WriteRequest(file, 1, 1, "anew"));
        EXPECT_EQ(Get(name), "anew") << name;
    }
}

// Six bytes are sent with a count of 4, and the last two are dropped. The frame itself is well
// formed, since BuildFrame is given the whole data.
TEST_F(SimulatedScaleTest, UploadStoresTheCountedBytesOnly) {
    Scale().Answer(WriteRequest(1, 1, 1, "abcdef", 4));
    EXPECT_EQ(Get("Products.dat"), "abcd");
}

// File 101 is no file of its own: its records go into the product file. PLU 2 is replaced by a
// longer record in its old place, the new PLU is added at the end, and PLU 1 is untouched. Both
// frames are block 1 of 1, yet the second must not start the file over as it would for file 1.
TEST_F(SimulatedScaleTest, AdditionsMergeIntoProductsByPlu) {
    const QByteArray one = test::ProductRecord(1, QByteArray(47, 'a'));
    const QByteArray two = test::ProductRecord(2, QByteArray(50, 'b'));
    const QByteArray twoNew = test::ProductRecord(2, QByteArray(60, 'B'));
    const QByteArray three = test::ProductRecord(0x01020304, QByteArray(47, 'c'));
    Put("Products.dat", one + two);
    SimulatedScale& scale = Scale();

    for (const QByteArray& record : {twoNew, three}) {
        const QByteArray reply = scale.Answer(WriteRequest(101, 1, 1, record));
        EXPECT_NE(ReplyCode(reply), SimulatedScale::ReplyRefused);
    }
    EXPECT_EQ(Get("Products.dat"), one + twoNew + three);
}

// File 0 is an exception to the rule that the count decides how much is stored. What is written as
// file 0 is read back as file 10.
TEST_F(SimulatedScaleTest, DateFrameWritesSixBytesAlthoughItsCountSaysOne) {
    // The length is given because the last byte is zero and must be kept.
    const QByteArray date("\x18\x03\x05\x0A\x1E\x00", 6);
    SimulatedScale& scale = Scale();
    scale.Answer(WriteRequest(0, 1, 1, date, 1));
    EXPECT_EQ(Get("DateTime.dat"), date);
    EXPECT_EQ(scale.Answer(ReadRequest(10, 1)).mid(13, 6), date);
}

// 0x0100 is bit 8, file 9, and 0x0400 is bit 10, file 11; they remove the shared product and sales
// files. 0xF800 sets bits 11 to 15, files 12 to 16, which stand for nothing here, so the request
// is answered and the folder stays whole.
TEST_F(SimulatedScaleTest, EraseRemovesTheFilesOfItsMask) {
    const struct {
        int mask;
        QStringList left;
    } cases[] = {
        {0x0081, {QStringLiteral("Format.dat"), QStringLiteral("Text.dat")}},  // files 1 and 8
        {0x0100,
         {QStringLiteral("Format.dat"), QStringLiteral("Text.dat"),
          QStringLiteral("Transact.dat")}},  // file 9 is Products.dat too
        {0x0400,
         {QStringLiteral("Format.dat"), QStringLiteral("Products.dat"),
          QStringLiteral("Text.dat")}},  // file 11 is Transact.dat
        {0xF800,
         {QStringLiteral("Format.dat"), QStringLiteral("Products.dat"), QStringLiteral("Text.dat"),
          QStringLiteral("Transact.dat")}},
    };
    // The four files are written again for each case, so no case depends on what an earlier one
    // erased. The expected names are in alphabetical order because entryList sorts by name by
    // default.
    for (const auto& c : cases) {
        for (const char* name : {"Products.dat", "Format.dat", "Text.dat", "Transact.dat"})
            Put(name, "x");
        const QByteArray reply = Scale().Answer(EraseRequest(c.mask));
        EXPECT_GE(reply.size(), 6);
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), c.left) << "mask " << c.mask;
    }
}

// A refusal pairs a file with a number. For file 1 that is the block number; for file 101, whose
// frames here are each block 1 of 1, it is the position of the record in the exchange. The opening
// request resets that position, so PLU 8 is refused in both passes, and a refused record is left
// out of the file.
TEST_F(SimulatedScaleTest, RefusesTheChosenFrameOfAFile) {
    ScaleSettings settings;
    settings.refusals = {{1, 2}, {101, 2}};
    SimulatedScale& scale = Scale(settings);

    // Files 1 and 5 by block number.
    EXPECT_NE(ReplyCode(scale.Answer(WriteRequest(1, 3, 1, "A"))), SimulatedScale::ReplyRefused);
    EXPECT_EQ(ReplyCode(scale.Answer(WriteRequest(1, 3, 2, "B"))), SimulatedScale::ReplyRefused);
    EXPECT_EQ(Get("Products.dat"), "A");
    EXPECT_NE(ReplyCode(scale.Answer(WriteRequest(5, 3, 2, "T"))), SimulatedScale::ReplyRefused);

    // File 101 by record, counted again in each exchange.
    const QByteArray open = BuildFrame(0x80, {});
    const QByteArray r7 = test::ProductRecord(7, QByteArray(47, '7'));
    const QByteArray r8 = test::ProductRecord(8, QByteArray(47, '8'));
    const QByteArray r9 = test::ProductRecord(9, QByteArray(47, '9'));
    for (int exchange = 0; exchange < 2; ++exchange) {
        Put("Products.dat", QByteArray());
        scale.Answer(open);
        // The items of a braced list are evaluated from left to right, so the three records are
        // sent in this order. Which one is refused depends on it.
        const quint8 codes[] = {ReplyCode(scale.Answer(WriteRequest(101, 1, 1, r7))),
                                ReplyCode(scale.Answer(WriteRequest(101, 1, 1, r8))),
                                ReplyCode(scale.Answer(WriteRequest(101, 1, 1, r9)))};
        EXPECT_NE(codes[0], SimulatedScale::ReplyRefused);
        EXPECT_EQ(codes[1], SimulatedScale::ReplyRefused);
        EXPECT_NE(codes[2], SimulatedScale::ReplyRefused);
        EXPECT_EQ(Get("Products.dat"), r7 + r9);
    }
}

// A refusal with the code 00 cannot be told from a missing reply by ReplyCode alone, so the CRC
// and the echoed file and block are checked too. Those three bytes are file 01 and block 02 00,
// low byte first.
TEST_F(SimulatedScaleTest, RefuseCodeIsTheCodeOfARefusedBlockThatIsNotStored) {
    for (quint8 code : {0x46, 0x80, 0x00}) {
        Put("Products.dat", "an older file");
        ScaleSettings settings;
        settings.refusals = {{1, 2}};
        settings.refuseCode = code;
        SimulatedScale& scale = Scale(settings);
        EXPECT_EQ(ReplyCode(scale.Answer(WriteRequest(1, 3, 1, "A"))), 0x82) << int(code);
        const QByteArray refused = scale.Answer(WriteRequest(1, 3, 2, "B"));
        EXPECT_TRUE(SimulatedScale::HasValidCrc(refused));
        EXPECT_EQ(ReplyCode(refused), code);
        EXPECT_EQ(refused.mid(6, 3), QByteArray::fromHex("010200")) << "file and block";
        EXPECT_EQ(Get("Products.dat"), "A") << int(code);
        // Only the chosen frame: a file that cannot be stored is still refused with 43 hex.
        EXPECT_EQ(ReplyCode(scale.Answer(WriteRequest(12, 1, 1, "X"))),
                  SimulatedScale::ReplyRefused);
    }
}

// The mask 0x07FF sets bits 0 to 10 and so asks for files 1 to 11, the product file among them.
// The refusal covers the whole request.
TEST_F(SimulatedScaleTest, RefuseEraseAnswersCAndLeavesTheFiles) {
    Put("Products.dat", "kept");
    ScaleSettings settings;
    settings.refuseErase = true;
    const QByteArray reply = Scale(settings).Answer(EraseRequest(0x07FF));
    EXPECT_TRUE(SimulatedScale::HasValidCrc(reply));
    EXPECT_EQ(ReplyCode(reply), 0x43);
    EXPECT_EQ(Get("Products.dat"), "kept");
}

// Opening and erasing are answered with their own codes, 80 and 81. The discovery reply is 34
// bytes long by default and carries the mode at offset 16.
TEST_F(SimulatedScaleTest, AnswersOpenEraseAndDiscoveryAndIgnoresDamagedFrames) {
    ScaleSettings settings;
    settings.mode = 2;
    SimulatedScale& scale = Scale(settings);
    EXPECT_EQ(scale.Answer(BuildFrame(0x80, {})), QByteArray::fromHex("F855CE0100808000"));
    EXPECT_EQ(ReplyCode(scale.Answer(EraseRequest(1))), 0x81);

    const QByteArray discovery = scale.Answer(QByteArray::fromHex("F855CE0100000000"));
    ASSERT_EQ(discovery.size(), 34);
    EXPECT_EQ(discovery[16], 2);
    EXPECT_TRUE(SimulatedScale::HasValidCrc(discovery));

    QByteArray damaged = BuildFrame(0x80, {});
    // Byte 6 is the first CRC byte after the code, and it was 80. A frame that fails its CRC gets
    // no reply at all, not a refusal.
    damaged[6] = char(0x81);
    EXPECT_TRUE(scale.Answer(damaged).isEmpty());
    EXPECT_TRUE(scale.Answer(QByteArray::fromHex("F855CE00000000")).isEmpty()) << "no payload";
}

// Offset 16 exists from length 17 on, so the mode is checked only above 16. Two CRC bytes fit
// behind it from length 19 on, at offsets 17 and 18, which is why the CRC is checked only from
// there. Shorter lengths, even 0, must still give exactly the size asked for.
TEST(DiscoveryReply, HasTheAskedLengthWithTheModeAtOffsetSixteen) {
    for (int length : {0, 8, 16, 17, 18, 19, 33, 34, 35, 300}) {
        const QByteArray reply = SimulatedScale::DiscoveryReply(7, length);
        ASSERT_EQ(reply.size(), length);
        if (length > 16) {
            EXPECT_EQ(reply[16], 7) << length;
        }
        if (length >= 19) {
            EXPECT_TRUE(SimulatedScale::HasValidCrc(reply)) << length;
        }
    }
}

// A shorter run must equal the start of a longer one, so the records do not depend on how many are
// asked for.
TEST(SalesRecords, AreWholeRecordsWithSensibleFields) {
    const QByteArray records = MakeSalesRecords(400);
    ASSERT_EQ(records.size(), 400 * SalesRecordSize);
    EXPECT_EQ(MakeSalesRecords(3), records.left(3 * SalesRecordSize));
    int counted = 0;
    for (int i = 0; i < 400; ++i) {
        const QByteArray r = records.mid(i * SalesRecordSize, SalesRecordSize);
        SCOPED_TRACE(i);
        // Joins two halves into a four-byte record number, low half first. Numbers count from 1,
        // so the last record, i = 399, starts with 90 01 00 00.
        EXPECT_EQ(ReadU16(r, 0) | (ReadU16(r, 2) << 16), i + 1);
        EXPECT_GE(r[9], 1);
        EXPECT_LE(r[9], 12);
        EXPECT_GE(r[10], 1);
        EXPECT_LE(r[10], 28);
        EXPECT_LT(r[11], 24);
        EXPECT_LT(r[12], 60);
        EXPECT_LT(r[13], 60);
        // These offsets hold four-byte numbers with the low byte first, so offset + 3 is the
        // highest byte. With its top bit clear, the number stays the same when read as signed.
        for (int offset : {0, 14, 24, 28, 32})
            EXPECT_EQ(quint8(r[offset + 3]) & 0x80, 0) << "top bit of the number at " << offset;
        // Looks at the low half alone. If that is not zero, the whole number is not zero either.
        EXPECT_NE(ReadU16(r, 24), 0) << "PLU";
        EXPECT_NE(ReadU16(r, 28), 0) << "price";
        EXPECT_NE(ReadU16(r, 32), 0) << "quantity";
        // Bit 1 of byte 6 must be set in some records and clear in others, so that a reader of the
        // data meets both kinds. The two limits after the loop check this.
        counted += (r[6] & 0x02) ? 1 : 0;
    }
    EXPECT_GT(counted, 0);
    EXPECT_LT(counted, 400);
}

}  // namespace
}  // namespace tarvonix
