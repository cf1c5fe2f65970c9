/*
 * Runs the upload, download and erase jobs against test scales on loopback addresses, and checks
 * what reached each scale, what was left on disk, what the user was shown and what the outcomes
 * say. A test starts a Scale, if need be with switches for faults such as a refused block or a
 * dropped connection, puts files in the working folder or on the scale, then runs a whole job or a
 * single transfer over a TcpLink. Messages and progress gather in a RecordingView, outcomes in the
 * JobRun. An erase looks back at the readings in the same JobRun, so the download has to come
 * first and share it.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "JobSupport.h"
#include "data/FileIO.h"
#include "data/RunError.h"
#include "data/WorkingFiles.h"
#include "jobs/Receive.h"
#include "jobs/ScaleSession.h"
#include "jobs/Transmit.h"
#include "protocol/ScaleFileNames.h"
#include "support/Products.h"

using namespace tarvonix;
using namespace tarvonix::test;
using Step = RecordingView::Step;

namespace {

// The two closing messages of an upload, compared word for word with the last recorded step, which
// must also carry a pause of 2000 ms.
const QString Ok = QStringLiteral("Выгрузка завершена успешно");
const QString Failed = QStringLiteral("Ошибка передачи данных");

// The shown text of a scale as the tests register it. It differs from the address on purpose, so a
// message or report that used the bare address would not match.
QString Item(const Scale& scale) {
    return scale.Address() + QStringLiteral(" (KAV)");
}

// Test data in a cycle of 23 characters from the seed. As 23 does not divide the block size,
// neighbouring blocks differ: 1024 % 23 is 12, so with seed 'a' block 2 starts at 'm'. A block
// sent twice or out of place therefore changes the file. Seeds from 'j' up also give bytes above
// 127.
QByteArray Bytes(int size, char seed = 'a') {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + i % 23);
    return b;
}

// A products record of `size` bytes (at least 7) with its PLU and length field.
QByteArray Record(quint32 plu, int size) {
    // Dropping 6 filler bytes leaves room for the PLU and the length field, so the whole comes to
    // `size`: 54 bytes of body for a record of 60.
    return ProductRecord(plu, Bytes(size, 'A').mid(6));
}

// Sends the products file over a link that is already open, without UploadJob around it. The scale
// then sees the file's blocks alone, with no opening request to count.
int UploadProducts(JobRun& run, TcpLink& tcp) {
    return UploadBlocks(run, tcp, WorkingFile::Products, ProductsFile, NetworkPace.productSends,
                        true);
}

// Reads one file over an open link and keeps just the byte count. Tests that need the status of a
// file go through DownloadJob and its outcomes instead.
qint64 ReceiveBytes(JobRun& run, TcpLink& tcp, int kind) {
    return ReceiveFile(run, tcp, kind, NetworkPace.receiveWaitMs).bytes;
}

// GoogleTest builds a new fixture for each test, so folder, view and run start out empty. Tests
// that loop over cases either make their own set or clear what the last case left.
class NetworkJobs : public ::testing::Test {
protected:
    // Full path of a file in the folder that `run` works in, so what is written here is what the
    // jobs send, and what they receive is found here.
    QString Working(const QString& name) const { return QDir(folder.path()).filePath(name); }
    void Add(const Scale& scale, bool ticked = true) {
        run.AddScale(scale.Address(), Item(scale), ticked);
    }

    // The order of these members matters: `run` is built from the folder's path and refers to
    // `view`, and members are initialised in the order they are declared.
    QTemporaryDir folder;
    RecordingView view;
    JobRun run{folder.path(), RegionalSettings{}, view};
};

}  // namespace

// Sizes are picked for the edges of blocking: 2500 bytes make two full blocks and a rest of 452,
// while 1024 bytes make exactly one block with no empty one after it.
TEST_F(NetworkJobs, UploadSendsEveryFileInBlocksAndRecords) {
    Scale scale(QStringLiteral("127.0.3.1"));
    ASSERT_TRUE(scale.Start());
    Add(scale);
    const QByteArray products = Bytes(2500);
    // Three different lengths, so a record sent with its neighbour's length would show.
    const QByteArray additions = Record(7, 60) + Record(8, 80) + Record(9, 70);
    ASSERT_TRUE(WriteFile(Working(QStringLiteral("products.dat")), products));
    ASSERT_TRUE(WriteFile(Working(QStringLiteral("products.add")), additions));
    ASSERT_TRUE(WriteFile(Working(QStringLiteral("text.dat")), Bytes(1024, 'm')));

    UploadJob(run);

    EXPECT_EQ(view.steps,
              (QList<Step>{{QStringLiteral("Подключение к весам: ") + Item(scale), 100},
                           {QStringLiteral("Выгрузка данных в весы: ") + Item(scale), 100},
                           {Ok, 2000}}));
    QStringList requests = scale.Requests();
    // One opening request, three product blocks, three added records and one block of text. The
    // indexes below rest on this order: products from 1, additions from 4, text at 7.
    ASSERT_EQ(requests.size(), 1 + 3 + 3 + 1);
    // The opening request spelled out whole: three leading bytes, the payload length 1 with the
    // low byte first, the command 80, then two bytes of checksum. Payload() cuts off these first
    // five and last two bytes.
    EXPECT_EQ(requests[0], QStringLiteral("F8 55 CE 01 00 80 80 00"));
    // file 1: number of blocks 3, block numbers 1..3, data counts 1024, 1024, 452
    const char* blockFields[] = {"82010300010000 04", "82010300020000 04", "8201030003 00C401"};
    // The spaces in the strings are for reading only and are taken out before comparing. Numbers
    // go low byte first: the last block's 452 is 0x01C4, sent as C4 01.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Payload(requests[1 + i]).left(8).toHex(),
                  QByteArray(blockFields[i]).replace(' ', "").toLower());
    // file 101: one record per frame, 1 block of 1
    const int sizes[] = {60, 80, 70};
    for (int i = 0; i < 3; ++i) {
        // The 4 skips the opening request and the three product blocks.
        const QByteArray payload = Payload(requests[4 + i]);
        EXPECT_EQ(payload.left(6).toHex(), "826501000100");
        // Puts the length together from its two bytes, low byte first, so 3C 00 gives 60. Without
        // the cast a byte above 127 could turn negative where char is signed.
        EXPECT_EQ(quint8(payload[6]) | quint8(payload[7]) << 8, sizes[i]);
        // Eight bytes of command and fields, then the record and nothing more: 68 bytes for the
        // record of 60.
        EXPECT_EQ(payload.size(), 8 + sizes[i]);
    }
    EXPECT_EQ(Payload(requests[7]).left(2).toHex(), "8205");
    // The scale merged the records into the products it was sent.
    EXPECT_EQ(ReadFile(scale.File(QStringLiteral("Products.dat"))), products + additions);
    EXPECT_EQ(ReadFile(scale.File(QStringLiteral("Text.dat"))), Bytes(1024, 'm'));
    ASSERT_EQ(run.outcomes.size(), 1);
    EXPECT_TRUE(run.outcomes[0].reached);
    EXPECT_EQ(run.outcomes[0].uploadVerdict, 0);
    // The bar is left as the last file set it: the text fits in one block, so the total is 1 and
    // not the 3 of the products.
    EXPECT_EQ(view.bar.TotalParts(), 1);
}

// The verdict follows the last products file, but is never success while a file failed: a block
// answered with anything but its acknowledgement fails its file, the messages' blocks included.
TEST_F(NetworkJobs, UploadVerdictFollowsTheLastProductsFileUnlessOneFailed) {
    // `faults` are the switches the scale is started with, the three flags say which files exist,
    // and `result` is the number expected as the upload verdict.
    struct Case {
        QStringList faults;
        bool products, additions, texts;
        QString verdict;
        int result;
    };
    // "1:2" refuses block 2 of file 1. A plain refusal gives 1, an answer with some other code
    // gives 3. The third case has the text go through after the products failed, and the verdict
    // still stays a failure. The last case has no files at all, which counts as success.
    const Case cases[] = {
        {{QStringLiteral("--refuse"), QStringLiteral("1:2")}, true, true, false, Failed, 1},
        {{QStringLiteral("--refuse"), QStringLiteral("101:1")}, true, true, false, Failed, 1},
        {{QStringLiteral("--refuse"), QStringLiteral("1:2")}, true, false, true, Failed, 1},
        {{QStringLiteral("--refuse"), QStringLiteral("1:2"), QStringLiteral("--refuse-code"),
          QStringLiteral("46")},
         true,
         false,
         false,
         Failed,
         3},
        {{QStringLiteral("--refuse"), QStringLiteral("101:1"), QStringLiteral("--refuse-code"),
          QStringLiteral("80")},
         false,
         true,
         false,
         Failed,
         3},
        {{QStringLiteral("--refuse"), QStringLiteral("5:1")}, false, false, true, Failed, 1},
        {{}, true, true, true, Ok, 0},
        {{}, false, false, true, Ok, 0},
        {{}, false, false, false, Ok, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Folder, view and run are made anew for each case, so files, steps and outcomes of one
        // case cannot pass for those of the next.
        QTemporaryDir working;
        RecordingView caseView;
        JobRun caseRun(working.path(), RegionalSettings{}, caseView);
        Scale scale(QStringLiteral("127.0.3.%1").arg(10 + n++));
        ASSERT_TRUE(scale.Start(c.faults));
        caseRun.AddScale(scale.Address(), Item(scale));
        const QDir dir(working.path());
        // 3000 bytes make three blocks, so a refusal of block 2 falls in the middle of the file. A
        // file that is not written stays absent, which is no failure.
        if (c.products)
            WriteFile(dir.filePath(QStringLiteral("products.dat")), Bytes(3000));
        if (c.additions)
            WriteFile(dir.filePath(QStringLiteral("products.add")), Record(1, 60));
        if (c.texts)
            WriteFile(dir.filePath(QStringLiteral("text.dat")), Bytes(10));
        UploadJob(caseRun);
        EXPECT_EQ(caseView.steps.last(), (Step{c.verdict, 2000})) << n;
        EXPECT_EQ(caseRun.outcomes.value(0).uploadVerdict, c.result) << n;
        // Any verdict but 0 must also count as a shortfall of the scale, whichever kind of failure
        // it was.
        EXPECT_EQ(caseRun.outcomes.value(0).Shortfall(), c.result != 0) << n;
    }
}

TEST_F(NetworkJobs, RefusedBlockEndsTheFileAndHidesTheBar) {
    Scale scale(QStringLiteral("127.0.3.20"));
    ASSERT_TRUE(scale.Start({QStringLiteral("--refuse"), QStringLiteral("1:2")}));
    // 5000 bytes would take five blocks, so three are still unsent when block 2 is refused.
    WriteFile(Working(QStringLiteral("products.dat")), Bytes(5000));
    TcpLink tcp;
    ASSERT_TRUE(tcp.Connect(scale.Address()));
    EXPECT_EQ(UploadProducts(run, tcp), UploadRefused);
    // The refusal leaves the transfer early, and the bar has to be hidden on that way out as well.
    EXPECT_FALSE(view.bar.Visible());
    EXPECT_EQ(scale.Requests().size(), 2);  // blocks 1 and 2, nothing after the refusal
}

// An empty file has no blocks, so there is nothing to acknowledge: the result is success, and the
// scale hears nothing.
TEST_F(NetworkJobs, EmptyProductsFileSendsNothing) {
    Scale scale(QStringLiteral("127.0.3.21"));
    ASSERT_TRUE(scale.Start());
    WriteFile(Working(QStringLiteral("products.dat")), {});
    TcpLink tcp;
    ASSERT_TRUE(tcp.Connect(scale.Address()));
    EXPECT_EQ(UploadProducts(run, tcp), UploadAccepted);
    EXPECT_TRUE(scale.Requests().isEmpty());
}

TEST_F(NetworkJobs, AdditionsCutShortAreNotSent) {
    Scale scale(QStringLiteral("127.0.3.22"));
    ASSERT_TRUE(scale.Start());
    // The second record's length field stands for 80 bytes, but the file ends after 50 of them.
    WriteFile(Working(QStringLiteral("products.add")), Record(1, 60) + Record(2, 80).left(50));
    TcpLink tcp;
    ASSERT_TRUE(tcp.Connect(scale.Address()));
    EXPECT_EQ(UploadRecords(run, tcp, WorkingFile::ProductAdditions, NetworkPace.productSends),
              UploadNoReply);
    // The whole record before the cut still goes out. The cut shows when the next one is read, so
    // the failure does not undo what was sent.
    EXPECT_EQ(scale.Requests().size(), 1);
    // Each record is sent as block 1 of 1, so the total stays 1 however many records the file
    // holds.
    EXPECT_EQ(view.bar.TotalParts(), 1);
}

TEST_F(NetworkJobs, UnreachableSilentAndDroppingScalesLeaveTheNextOneServed) {
    Scale refusing(QStringLiteral("127.0.3.30"));
    Scale silent(QStringLiteral("127.0.3.31"));
    Scale dropping(QStringLiteral("127.0.3.32"));
    Scale good(QStringLiteral("127.0.3.33"));
    Scale unticked(QStringLiteral("127.0.3.34"));
    ASSERT_TRUE(refusing.Start({QStringLiteral("--no-tcp")}));
    // Two answers cover the opening request and block 1 of the products; the trouble starts at
    // block 2. The dropping scale fails at the same point, but by closing the connection.
    ASSERT_TRUE(silent.Start({QStringLiteral("--silent-after"), QStringLiteral("2")}));
    ASSERT_TRUE(dropping.Start({QStringLiteral("--drop-after"), QStringLiteral("2")}));
    ASSERT_TRUE(good.Start());
    ASSERT_TRUE(unticked.Start());
    for (const Scale* s : {&refusing, &silent, &dropping, &good})
        Add(*s);
    // Registered but not ticked: it is running and could be reached, so requests to it would be
    // recorded.
    Add(unticked, false);
    // Four blocks of products and two of text, which is what the time bound below is worked out
    // from.
    WriteFile(Working(QStringLiteral("products.dat")), Bytes(4000));
    WriteFile(Working(QStringLiteral("text.dat")), Bytes(2000));

    // The whole run must stay below 9000 ms: three waits of 2000 for the silent scale, and 3000 to
    // spare for the other scales and for connecting.
    QElapsedTimer timer;
    timer.start();
    UploadJob(run);
    // Only the silent scale waits: one bound of 2000 ms per unanswered frame (block 2 of the
    // products; the products end there; then both text blocks).
    EXPECT_LT(timer.elapsed(), 3 * 2000 + 3000);

    // Step 0 is the message that the first scale is being connected to, so its failure comes
    // second.
    EXPECT_EQ(view.steps[1],
              (Step{QStringLiteral("Ошибка подключения к весам: ") + Item(refusing), 1000}));
    // Four, not five: a scale that is not ticked gets no outcome.
    ASSERT_EQ(run.outcomes.size(), 4);
    EXPECT_FALSE(run.outcomes[0].reached);
    EXPECT_EQ(run.outcomes[1].uploadVerdict, UploadNoReply);
    // A dropped connection is reported with the same verdict as silence; the two differ in the
    // time they cost.
    EXPECT_EQ(run.outcomes[2].uploadVerdict, UploadNoReply);
    EXPECT_EQ(run.outcomes[3].uploadVerdict, UploadAccepted);
    EXPECT_EQ(ReadFile(good.File(QStringLiteral("Products.dat"))), Bytes(4000));
    EXPECT_TRUE(unticked.Requests().isEmpty());
    // The closing message speaks for the scale served last, so it reports success although three
    // before it failed.
    EXPECT_EQ(view.steps.last(), (Step{Ok, 2000}));
}

TEST_F(NetworkJobs, DownloadConvertsProductsAndSales) {
    Scale scale(QStringLiteral("127.0.3.40"));
    // Gives the scale three sales to be read as file 8.
    ASSERT_TRUE(scale.Start({QStringLiteral("--sales"), QStringLiteral("3")}));
    Add(scale);
    // One products record: PLU 5, three one-segment texts.
    QByteArray record = Record(5, 53);
    // Bytes 6 to 42 lose their filler and become zero, which gives the zeros in the expected CSV
    // line. The replacement is as long as what it replaces, so the record stays at 53 bytes and
    // its length field still holds.
    record.replace(6, 37, QByteArray(37, '\0'));
    // Bytes 35 to 38 lie inside the range just cleared, so this has to come after it.
    record.replace(35, 4, "    ");
    record.replace(43, 9, QByteArray::fromHex("00000D00000D00000D"));
    ASSERT_TRUE(WriteFile(scale.File(QStringLiteral("Products.dat")), record));
    run.plan.readKinds = {1, 8};
    // The same six numbers come back below as bytes in hex: 10, 3, 5, 14, 30, 15 are 0a 03 05 0e
    // 1e 0f.
    run.plan.transactionDate = {10, 3, 5, 14, 30, 15};
    run.settings = RegionalSettings{};

    DownloadJob(run);

    EXPECT_EQ(view.steps,
              (QList<Step>{{QStringLiteral("Подключение к весам: ") + Item(scale), 100},
                           {QStringLiteral("Получение данных от весов: ") + Item(scale), 100},
                           {DownloadEndText(true), 1000}}));
    EXPECT_TRUE(ReadFile(Working(QStringLiteral("Products.csv")))
                    .endsWith("\r\n5;0;0;0;0;0,00;0;0;0;0;;0;0;;;0;\r\n"));
    const QByteArray sales = ReadFile(Working(QStringLiteral("Transact127.0.3.40.csv")));
    // A heading and one line for each of the three sales.
    EXPECT_EQ(sales.count("\r\n"), 4);
    // Three sales of 50 bytes each; the data as received is kept beside the CSV made from it.
    EXPECT_EQ(ReadFile(Working(QStringLiteral("Transact127.0.3.40.dat"))).size(), 150);
    // The scale has stored the date it was sent, byte for byte.
    EXPECT_EQ(ReadFile(scale.File(QStringLiteral("DateTime.dat"))).toHex(), "0a03050e1e0f");
    // 128, block 1 of file 1, the date, block 1 of file 8
    const QStringList requests = scale.Requests();
    ASSERT_EQ(requests.size(), 4);
    // The date goes out as file 0, after the products and just before the sales are asked for.
    EXPECT_EQ(Payload(requests[2]).toHex(), QByteArray("8200"
                                                       "0100"
                                                       "0100"
                                                       "0100"
                                                       "0a03050e1e0f"));
    ASSERT_EQ(run.outcomes.size(), 1);
    EXPECT_EQ(run.outcomes[0].files.size(), 2);
    EXPECT_EQ(run.outcomes[0].files[1].bytes, 150);
}

// An end text appears only if the last kind did not end in "not found": kinds 1 then 8 leave the
// message about 8 standing alone, while 8 then 1 show that message and the end text.
TEST_F(NetworkJobs, DownloadMessagesFollowTheLastKind) {
    struct Case {
        QList<int> kinds;
        QStringList messages;
    };
    const Case cases[] = {
        {{1, 8}, {NotFoundText(8)}},
        {{8, 1}, {NotFoundText(8), DownloadEndText(true)}},
        {{5}, {NotFoundText(5)}},
        // a kind that names no scale file is skipped: the reading fell short
        {{12, 1}, {DownloadEndText(false)}},
    };
    int n = 0;
    for (const auto& c : cases) {
        QTemporaryDir working;
        RecordingView caseView;
        JobRun caseRun(working.path(), RegionalSettings{}, caseView);
        Scale scale(QStringLiteral("127.0.3.%1").arg(50 + n++));
        ASSERT_TRUE(scale.Start());
        // Starts as an empty file, and is replaced below by a real record in the cases that read
        // kind 1.
        WriteFile(scale.File(QStringLiteral("Products.dat")), {});  // empty: reads as "F"
        caseRun.AddScale(scale.Address(), Item(scale));
        caseRun.plan.readKinds = c.kinds;
        if (c.kinds.contains(1)) {
            // A record good enough to be converted. Its fields are not compared here, only the
            // messages, so some of the filler letters may stay.
            QByteArray record = Record(5, 53);
            record.replace(43, 9, QByteArray::fromHex("00000D00000D00000D"));
            record.replace(23, 6, QByteArray(6, '\0'));
            record.replace(6, 1, QByteArray(1, '\0'));
            record.replace(11, 12, QByteArray(12, '\0'));
            WriteFile(scale.File(QStringLiteral("Products.dat")), record);
        }
        DownloadJob(caseRun);
        QStringList shown;
        // The first two steps, connecting and receiving, are the same in each case and are left
        // out.
        for (qsizetype i = 2; i < caseView.steps.size(); ++i)
            shown << caseView.steps[i].message;
        EXPECT_EQ(shown, c.messages) << n;
    }
}

// The scale sets the block size here: 1100 bytes in blocks of 500 arrive as 500, 500 and 100,
// hence three requests and three parts on the bar.
TEST_F(NetworkJobs, ReceptionByBlocks) {
    Scale scale(QStringLiteral("127.0.3.60"));
    ASSERT_TRUE(scale.Start({QStringLiteral("--block"), QStringLiteral("500")}));
    const QByteArray logo = Bytes(1100, 'l');
    WriteFile(scale.File(QStringLiteral("Logo.dat")), logo);
    TcpLink tcp;
    ASSERT_TRUE(tcp.Connect(scale.Address()));
    EXPECT_EQ(ReceiveBytes(run, tcp, 4), 1100);
    EXPECT_EQ(ReadFile(Working(QStringLiteral("Logo.dat"))), logo);
    EXPECT_EQ(view.bar.PartsComplete(), 3);
    EXPECT_EQ(view.bar.TotalParts(), 3);
    const QStringList requests = scale.Requests();
    ASSERT_EQ(requests.size(), 3);
    // Asks for block 3 of file 4. The checksum is copied from the request itself, so this line
    // pins all the other bytes but does not check the checksum.
    EXPECT_EQ(requests[2],
              QStringLiteral("F8 55 CE 06 00 85 04 00 00 03 00 ") + requests[2].right(5));

    // "F" on the first block: an empty local file.
    EXPECT_EQ(ReceiveBytes(run, tcp, 2), 0);
    EXPECT_EQ(ReadFile(Working(QStringLiteral("Format.dat"))), QByteArray());
}

TEST_F(NetworkJobs, ReceptionKeepsTheBlocksBeforeASilence) {
    Scale scale(QStringLiteral("127.0.3.61"));
    // No opening request is sent on this path, so the two answers are both blocks: 1000 of the
    // 1100 bytes arrive before the silence.
    ASSERT_TRUE(scale.Start({QStringLiteral("--block"), QStringLiteral("500"),
                             QStringLiteral("--silent-after"), QStringLiteral("2")}));
    WriteFile(scale.File(QStringLiteral("Logo.dat")), Bytes(1100, 'l'));
    TcpLink tcp;
    ASSERT_TRUE(tcp.Connect(scale.Address()));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(ReceiveBytes(run, tcp, 4), 1000);
    EXPECT_GE(timer.elapsed(), 1900);  // one wait of the limit for block 3
    // Kept under a name of its own: a part never takes the name of a whole file.
    EXPECT_EQ(ReadFile(Working(QStringLiteral("Incomplete-Logo.dat"))),
              Bytes(1100, 'l').left(1000));
    EXPECT_FALSE(QFile::exists(Working(QStringLiteral("Logo.dat"))));
}

TEST_F(NetworkJobs, EraseSendsOneMaskPerKind) {
    Scale scale(QStringLiteral("127.0.3.70"));
    ASSERT_TRUE(scale.Start({QStringLiteral("--sales"), QStringLiteral("2")}));
    WriteFile(scale.File(QStringLiteral("Products.dat")), "x");
    Add(scale);
    // File 8 is listed twice, and 0 and 12 lie outside the kinds that can be erased.
    run.plan.eraseKinds = {1, 8, 8, 0, 12};

    // No download has run in this JobRun, and the erase still goes ahead. The tests further down,
    // where it is withheld, have a reading before it that fell short or lost its copy.
    EraseJob(run);

    EXPECT_EQ(view.steps,
              (QList<Step>{{QStringLiteral("Подключение к весам: ") + Item(scale), 100},
                           {QStringLiteral("Стирание файлов в весах: ") + Item(scale), 100},
                           // kinds 0 and 12 name no scale file: skipped, so not all was done
                           {QStringLiteral("Стирание файлов выполнено не полностью"), 1000}}));
    const QStringList requests = scale.Requests();
    // The opening request and three erase commands; the two skipped kinds send nothing.
    ASSERT_EQ(requests.size(), 4);
    // The mask is four bytes, low byte first, with bit kind - 1 set: file 1 gives 01 00 00 00, and
    // file 8 gives 80 00 00 00 in the next request.
    EXPECT_EQ(requests[1], QStringLiteral("F8 55 CE 05 00 81 01 00 00 00 5B 3F"));
    EXPECT_EQ(Payload(requests[2]).toHex(), "8180000000");
    // A kind listed twice is sent twice, not merged.
    EXPECT_EQ(requests[3], requests[2]);
    EXPECT_FALSE(QFile::exists(scale.File(QStringLiteral("Products.dat"))));
    EXPECT_FALSE(QFile::exists(scale.File(QStringLiteral("Transact.dat"))));
    const auto& files = run.outcomes.value(0).files;
    // One entry for each kind in the plan, in its order, repeated and skipped ones included, so
    // positions here match positions in the plan.
    ASSERT_EQ(files.size(), 5);
    EXPECT_EQ(files[3].status, FileOutcome::Status::Skipped);
    EXPECT_EQ(files[4].status, FileOutcome::Status::Skipped);
}

TEST_F(NetworkJobs, StopRequestEndsTheRunBeforeTheNextScale) {
    Scale scale(QStringLiteral("127.0.3.71"));
    ASSERT_TRUE(scale.Start());
    Add(scale);
    // Set before the job starts, so not even the message about connecting may appear.
    view.stop = true;
    EraseJob(run);
    EXPECT_TRUE(view.steps.isEmpty());
    EXPECT_TRUE(scale.Requests().isEmpty());
}

// Progress names the scale by its place among the ticked ones and grows, file by file, to each
// file's size, which is told when the file ends whatever the pace of the reports.
TEST_F(NetworkJobs, ProgressNamesTheScaleAndGrowsToEachFilesSize) {
    // Not started at all, and added before the others: it must not take a number, so `first` is
    // scale 1 of 2.
    Scale unticked(QStringLiteral("127.0.3.110"));
    Scale first(QStringLiteral("127.0.3.111"));
    Scale second(QStringLiteral("127.0.3.112"));
    const QByteArray logo = Bytes(2500, 'l');
    for (Scale* scale : {&first, &second}) {
        ASSERT_TRUE(scale->Start());
        ASSERT_TRUE(WriteFile(scale->File(QStringLiteral("Logo.dat")), logo));
    }
    Add(unticked, false);
    Add(first);
    Add(second);
    const QByteArray additions = Record(7, 60) + Record(8, 80);
    ASSERT_TRUE(WriteFile(Working(QStringLiteral("products.dat")), Bytes(3000)));
    ASSERT_TRUE(WriteFile(Working(QStringLiteral("products.add")), additions));
    run.plan.readKinds = {4};

    // `sizeKnown` marks the upload, where the total can be read from the local file. For a
    // download the total is expected to stay -1, even in the last report of a file.
    struct Job {
        void (*run)(JobRun&);
        QList<std::pair<int, qint64>> files;  // kind and size, in order
        bool sizeKnown;
    };
    const Job jobs[] = {
        {UploadJob, {{1, 3000}, {101, additions.size()}}, true},
        {DownloadJob, {{4, logo.size()}}, false},
    };
    for (const Job& job : jobs) {
        // Both jobs report to the same view, so the reports of the upload are cleared before the
        // download.
        view.progress.clear();
        job.run(run);
        ASSERT_FALSE(view.progress.isEmpty());
        // Nothing is under way once the job is over.
        EXPECT_EQ(view.progress.last().scale, 0);
        EXPECT_FALSE(view.progress.last().atOnce);
        // The closing report, with scale 0, is taken away once checked, so that all the remaining
        // ones can be required to name scale 1 or 2.
        view.progress.removeLast();
        for (const Scale* scale : {&first, &second}) {
            const int number = scale == &first ? 1 : 2;
            SCOPED_TRACE(number);
            QList<TransferProgress> mine;
            for (const TransferProgress& report : view.progress) {
                if (report.scale == number)
                    mine << report;
            }
            ASSERT_FALSE(mine.isEmpty());
            EXPECT_EQ(mine.first().kind, 0);  // told as it begins, before any file
            // Walks through this scale's reports once, across all its files. It starts behind the
            // opening report, which has kind 0.
            qsizetype at = 1;
            for (const auto& [kind, size] : job.files) {
                SCOPED_TRACE(kind);
                // Below any byte count, so that a first report of 0 bytes passes.
                qint64 before = -1;
                const qsizetype start = at;
                for (; at < mine.size() && mine[at].kind == kind; ++at) {
                    EXPECT_EQ(mine[at].item, Item(*scale));
                    EXPECT_EQ(mine[at].scaleCount, 2);
                    EXPECT_GE(mine[at].bytes, before);
                    before = mine[at].bytes;
                }
                // At least one report for this file. It also keeps mine[at - 1] below from being a
                // report of the file before.
                ASSERT_GT(at, start);
                const TransferProgress& end = mine[at - 1];
                EXPECT_EQ(end.bytes, size);
                EXPECT_EQ(end.percent, 100);
                EXPECT_EQ(end.totalBytes, job.sizeKnown ? size : -1);
            }
            // Nothing may be left over: a report of another kind, or one out of order, would stop
            // the walk early.
            EXPECT_EQ(at, mine.size());
        }
        // Every report belongs to one of the two scales served.
        for (const TransferProgress& report : view.progress)
            EXPECT_TRUE(report.scale == 1 || report.scale == 2);
    }
}

// For a network address the host is the part before the first space, and the suffix equals it. COM
// and a number make a serial port, whose suffix is the whole shown text. "COM" without a number
// counts as a host, and "COM0" is serial with port number 0, so a port of 0 does not by itself
// mean a network scale.
TEST(ScaleEntry, HostPortAndSuffixComeFromTheAddress) {
    struct Case {
        ScaleEntry scale;
        bool serial;
        QString host;
        int port;
        QString suffix;
    };
    const Case cases[] = {
        {{QStringLiteral("10.0.0.5"), 1, QStringLiteral("10.0.0.5 (KAV)")},
         false,
         QStringLiteral("10.0.0.5"),
         0,
         QStringLiteral("10.0.0.5")},
        {{QStringLiteral("10.0.0.5 x"), 1, QStringLiteral("10.0.0.5 x (KAV)")},
         false,
         QStringLiteral("10.0.0.5"),
         0,
         QStringLiteral("10.0.0.5")},
        {{QString(), 9, QString()}, false, QString(), 0, QString()},
        {{QStringLiteral("COM3"), 1, QStringLiteral("COM3 (KAV)")},
         true,
         QStringLiteral("COM3"),
         3,
         QStringLiteral("COM3 (KAV)")},
        {{QStringLiteral("COM"), 1, QStringLiteral("COM (KAV)")},
         false,
         QStringLiteral("COM"),
         0,
         QStringLiteral("COM")},
        {{QStringLiteral("COM0"), 1, QStringLiteral("COM0")},
         true,
         QStringLiteral("COM0"),
         0,
         QStringLiteral("COM0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale.item.toStdString());
        EXPECT_EQ(c.scale.IsSerial(), c.serial);
        EXPECT_EQ(c.scale.Host(), c.host);
        EXPECT_EQ(c.scale.PortNumber(), c.port);
        EXPECT_EQ(c.scale.TransactionsSuffix(), c.suffix);
    }
}

TEST_F(NetworkJobs, FileOfMoreBlocksThanTheFieldHoldsIsNotSent) {
    Scale scale(QStringLiteral("127.0.3.80"));
    ASSERT_TRUE(scale.Start());
    QFile big(Working(QStringLiteral("products.dat")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 65536 blocks of 1024 bytes, one more than the 65535 that the two-byte block count can hold.
    ASSERT_TRUE(big.resize(65536LL * 1024));  // sparse: nothing is written to the disk
    big.close();
    TcpLink tcp;
    ASSERT_TRUE(tcp.Connect(scale.Address()));
    EXPECT_EQ(UploadProducts(run, tcp), UploadNoReply);
    // The file is turned down before its first block, so the scale is not left with part of it.
    EXPECT_TRUE(scale.Requests().isEmpty());
}

TEST_F(NetworkJobs, DownloadGoesOnAfterAScaleThatDropsTheConnection) {
    Scale dropping(QStringLiteral("127.0.3.81"));
    Scale good(QStringLiteral("127.0.3.82"));
    // The files are put in place before either scale starts.
    for (Scale* s : {&dropping, &good}) {
        WriteFile(s->File(QStringLiteral("Logo.dat")), Bytes(3000, 'l'));
        WriteFile(s->File(QStringLiteral("Text.dat")), Bytes(100, 't'));
    }
    ASSERT_TRUE(dropping.Start({QStringLiteral("--drop-after"), QStringLiteral("3")}));
    ASSERT_TRUE(good.Start());
    Add(dropping);
    Add(good);
    run.plan.readKinds = {4, 5};

    DownloadJob(run);

    ASSERT_EQ(run.outcomes.size(), 2);
    // 128 and two blocks answered, then the connection is gone: the first file is incomplete,
    // and the second was never asked for.
    EXPECT_EQ(run.outcomes[0].files[0].bytes, 2048);
    // 2048 bytes are blocks 1 and 2 of three. The file that was under way and the one not yet
    // asked for get different statuses, though the same lost connection ended both.
    EXPECT_EQ(run.outcomes[0].files[0].status, FileOutcome::Status::Incomplete);
    EXPECT_EQ(run.outcomes[0].files[1].status, FileOutcome::Status::NotAttempted);
    EXPECT_EQ(run.outcomes[0].files[1].reason, LinkEndedReason());
    // No "not found": the scale never said it has no such file.
    for (const int kind : run.plan.readKinds)
        EXPECT_FALSE(view.steps.contains(Step{NotFoundText(kind), 1000})) << kind;
    EXPECT_EQ(run.outcomes[1].files[0].status, FileOutcome::Status::Received);
    EXPECT_EQ(run.outcomes[1].files[0].bytes, 3000);
    EXPECT_EQ(run.outcomes[1].files[1].bytes, 100);
    // The whole file of the second scale stands under the plain name; the first scale's part has
    // not taken it.
    EXPECT_EQ(ReadFile(Working(QStringLiteral("Logo.dat"))), Bytes(3000, 'l'));
    EXPECT_EQ(view.steps.last(), (Step{DownloadEndText(true), 1000}));
}

namespace {

// Whether the scale was sent an erase command.
bool AskedToErase(const Scale& scale) {
    // Matches the frame up to the command byte 81 and leaves the mask open, so an erase of any
    // kind counts.
    return !scale.Requests().filter(QStringLiteral("F8 55 CE 05 00 81")).isEmpty();
}

// Status of the first file in the first erase outcome of that scale, counted from 0 in the order
// of adding. With no such outcome it gives Skipped, so a missing erase cannot pass for Erased or
// Kept.
FileOutcome::Status EraseOf(const JobRun& run, int scaleIndex) {
    for (const ScaleOutcome& outcome : run.outcomes) {
        if (outcome.job == ScaleOutcome::Job::Erase && outcome.scaleIndex == scaleIndex)
            return outcome.files.value(0).status;
    }
    return FileOutcome::Status::Skipped;
}

}  // namespace

// An "F" believed only in a sound frame: a broken one is no proof that the scale has no such
// file, so the matching erase is withheld. A sound one is, and the erase goes ahead.
TEST_F(NetworkJobs, OnlyASoundNoSuchFileLetsTheEraseFollow) {
    struct Case {
        QStringList faults;
        FileOutcome::Status read;
        FileOutcome::Status erase;
    };
    // The scale has no sales in either case. With "--bad-crc-after" 0 the replies are broken from
    // the first one on, so the same "no such file" cannot be relied on.
    const Case cases[] = {
        {{}, FileOutcome::Status::Absent, FileOutcome::Status::Erased},
        {{QStringLiteral("--bad-crc-after"), QStringLiteral("0")},
         FileOutcome::Status::Incomplete,
         FileOutcome::Status::Kept},
    };
    int n = 0;
    for (const Case& c : cases) {
        QTemporaryDir working;
        RecordingView caseView;
        JobRun caseRun(working.path(), RegionalSettings{}, caseView);
        Scale scale(QStringLiteral("127.0.3.%1").arg(90 + n++));
        ASSERT_TRUE(scale.Start(c.faults));
        caseRun.AddScale(scale.Address(), Item(scale));
        caseRun.plan.readKinds = {8};
        caseRun.plan.eraseKinds = {8};
        // Both jobs share one run. The reading's outcome is entry 0 and the erase's is entry 1,
        // and the erase decides by what the reading left there.
        DownloadJob(caseRun);
        EraseJob(caseRun);
        ASSERT_EQ(caseRun.outcomes.size(), 2);
        const FileOutcome& read = caseRun.outcomes[0].files.value(0);
        EXPECT_EQ(read.status, c.read) << n;
        EXPECT_EQ(EraseOf(caseRun, 0), c.erase) << n;
        // The status alone would not prove it, so the scale's own record of requests is checked
        // too.
        EXPECT_EQ(AskedToErase(scale), c.erase == FileOutcome::Status::Erased) << n;
        // "Not found" is what the scale said; a broken reply says nothing.
        EXPECT_EQ(caseView.steps.contains(Step{NotFoundText(8), 1000}),
                  c.read == FileOutcome::Status::Absent)
            << n;
    }
}

// A file read whole but with replies whose CRC is wrong is kept, and counted, but never erased.
TEST_F(NetworkJobs, AFileWithBadCrcsIsKeptButNotErased) {
    Scale scale(QStringLiteral("127.0.3.95"));
    WriteFile(scale.File(QStringLiteral("Logo.dat")), Bytes(3000, 'l'));
    // The first two replies are sound, to the opening request and to block 1. 3000 bytes take
    // three blocks, so blocks 2 and 3 come with a bad CRC.
    ASSERT_TRUE(scale.Start({QStringLiteral("--bad-crc-after"), QStringLiteral("2")}));
    Add(scale);
    run.plan.readKinds = {4};
    run.plan.eraseKinds = {4};
    DownloadJob(run);
    EraseJob(run);
    const FileOutcome& read = run.outcomes[0].files.value(0);
    EXPECT_EQ(read.status, FileOutcome::Status::Received);
    EXPECT_EQ(ReadFile(Working(QStringLiteral("Logo.dat"))), Bytes(3000, 'l'));
    // Received and verified are separate: all the bytes are there and are kept for the user, but
    // the erase needs both.
    EXPECT_FALSE(read.verified);
    EXPECT_EQ(read.unsoundReplies, 2);  // blocks 2 and 3
    EXPECT_EQ(EraseOf(run, 0), FileOutcome::Status::Kept);
    // Kept for the replies that failed their check, and the outcome says why.
    EXPECT_EQ(run.outcomes[1].files.value(0).cause, FileOutcome::Cause::Crc);
    EXPECT_FALSE(run.outcomes[1].files.value(0).reason.isEmpty());
    EXPECT_FALSE(AskedToErase(scale));
    EXPECT_TRUE(QFile::exists(scale.File(QStringLiteral("Logo.dat"))));
}

// Each scale's reading is a copy of its own, so the erase of each rests on it: a copy that is gone
// by the time of the erase, or holds other bytes of the same size, keeps that scale's file, and
// only that one.
TEST_F(NetworkJobs, AnEraseNeedsTheScalesOwnCopyOnDisk) {
    const struct {
        const char* change;
        const char* first;
        const char* second;
    } cases[] = {{"removed", "127.0.3.96", "127.0.3.97"},
                 {"rewritten", "127.0.3.93", "127.0.3.94"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // The run is shared by the cases here. Old outcomes would be found first by EraseOf, and
        // old scales would shift the indexes 0 and 1 used below.
        run.outcomes.clear();
        run.scales.clear();
        Scale first(QString::fromLatin1(c.first));
        Scale second(QString::fromLatin1(c.second));
        // Same size, different contents, so a copy taken from the wrong scale would show.
        WriteFile(first.File(QStringLiteral("Summary.dat")), Bytes(100, 'f'));
        WriteFile(second.File(QStringLiteral("Summary.dat")), Bytes(100, 's'));
        ASSERT_TRUE(first.Start());
        ASSERT_TRUE(second.Start());
        Add(first);
        Add(second);
        run.plan.readKinds = {7};
        run.plan.eraseKinds = {7};
        DownloadJob(run);
        const QString firstCopy =
            Working(QStringLiteral("Summary") + first.Address() + QStringLiteral(".dat"));
        const QString secondCopy =
            Working(QStringLiteral("Summary") + second.Address() + QStringLiteral(".dat"));
        EXPECT_EQ(ReadFile(firstCopy), Bytes(100, 'f'));
        EXPECT_EQ(ReadFile(secondCopy), Bytes(100, 's'));
        // The common name holds the reading of the scale served last, so it could not vouch for
        // the first one.
        EXPECT_EQ(ReadFile(Working(QStringLiteral("Summary.dat"))), Bytes(100, 's'));
        // Either the copy is gone, or it has the right size of 100 bytes with other contents,
        // which a check of the size alone would miss.
        if (QByteArray(c.change) == "removed")
            ASSERT_TRUE(QFile::remove(secondCopy));
        else
            ASSERT_TRUE(WriteFile(secondCopy, Bytes(100, 'x')));
        EraseJob(run);
        EXPECT_EQ(EraseOf(run, 0), FileOutcome::Status::Erased);
        EXPECT_FALSE(QFile::exists(first.File(QStringLiteral("Summary.dat"))));
        EXPECT_EQ(EraseOf(run, 1), FileOutcome::Status::Kept);
        // The second scale is served last, so the last outcome is its erase.
        EXPECT_EQ(run.outcomes.last().files.value(0).cause, FileOutcome::Cause::CopyChanged);
        EXPECT_FALSE(AskedToErase(second));
        EXPECT_TRUE(QFile::exists(second.File(QStringLiteral("Summary.dat"))));
    }
}

// The sales under their second number share "Transact.dat" with file 8, whose reading renames it
// away; their own copy is theirs alone, and rests the erase.
TEST_F(NetworkJobs, TheSalesUnderTheirSecondNumberKeepACopyOfTheirOwn) {
    Scale scale(QStringLiteral("127.0.3.98"));
    ASSERT_TRUE(scale.Start({QStringLiteral("--sales"), QStringLiteral("3")}));
    // Taken from the scale before anything is read or erased, to compare both copies with.
    const QByteArray sales = ReadFile(scale.File(QStringLiteral("Transact.dat")));
    Add(scale);
    // Kind 11 is read first, so the reading of 8 comes after it and takes the shared name away.
    // The erase of 11 must then still find the copy ending in "-11.dat".
    run.plan.readKinds = {11, 8};
    run.plan.eraseKinds = {11};
    DownloadJob(run);
    EraseJob(run);
    EXPECT_EQ(run.outcomes[0].files.value(0).status, FileOutcome::Status::Received);
    EXPECT_EQ(
        ReadFile(Working(QStringLiteral("Transact") + scale.Address() + QStringLiteral("-11.dat"))),
        sales);
    EXPECT_EQ(
        ReadFile(Working(QStringLiteral("Transact") + scale.Address() + QStringLiteral(".dat"))),
        sales);
    EXPECT_EQ(EraseOf(run, 0), FileOutcome::Status::Erased);
}

// A "C" to the erase command is a refusal, not an erase.
TEST_F(NetworkJobs, AnEraseTheScaleRefusesIsNotErased) {
    Scale scale(QStringLiteral("127.0.3.99"));
    ASSERT_TRUE(scale.Start(
        {QStringLiteral("--refuse-erase"), QStringLiteral("--sales"), QStringLiteral("3")}));
    Add(scale);
    run.plan.eraseKinds = {8};
    EraseJob(run);
    // Refused means that the command was sent and turned down; Kept, in the tests above, means
    // that it was not sent.
    EXPECT_EQ(EraseOf(run, 0), FileOutcome::Status::Refused);
    EXPECT_TRUE(run.outcomes[0].Shortfall());
    EXPECT_EQ(view.steps.last(),
              (Step{QStringLiteral("Стирание файлов выполнено не полностью"), 1000}));
}

// A name the clean-up left to the program that holds it open is taken by no new reading: the
// held scale's whole reading goes beside it and its erase is withheld, whether the scales are
// served one after another or at once; the other scale is served as ever.
TEST_F(NetworkJobs, AReadingThatCannotTakeAHeldNameIsKeptBesideItAndNotErased) {
    // The first two cases differ in `parallel`, serving the scales in turn or both at once. The
    // third has a file whose local copy is held under its own name rather than as a CSV.
    const struct {
        const char* first;
        const char* second;
        int parallel;
        int kind;
        const char* scaleFile;
        const char* held;  // the held scale's file the clean-up left; "%1" is its address
        const char* kept;  // where its reading goes
    } cases[] = {
        {"127.0.3.110", "127.0.3.111", 1, 8, "Transact.dat", "Transact%1.csv",
         "Held-Transact%1.dat"},
        {"127.0.3.112", "127.0.3.113", 2, 8, "Transact.dat", "Transact%1.csv",
         "Held-Transact%1.dat"},
        {"127.0.3.114", "127.0.3.115", 1, 7, "Summary.dat", "Summary%1.dat", "Held-Summary%1.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        QTemporaryDir caseFolder;
        JobRun caseRun(caseFolder.path(), RegionalSettings{}, view);
        // Puts the scale's address in place of "%1", so one pattern serves for the held name and
        // for the kept one.
        const auto working = [&](const char* name, const Scale& scale) {
            return QDir(caseFolder.path()).filePath(QString::fromLatin1(name).arg(scale.Address()));
        };
        Scale other(QString::fromLatin1(c.first));
        Scale held(QString::fromLatin1(c.second));
        // Both scales get a summary and sales whatever kind the case reads, and the two never
        // match: the letters differ here, and the sales number 3 and 4.
        WriteFile(other.File(QStringLiteral("Summary.dat")), Bytes(100, 'o'));
        WriteFile(held.File(QStringLiteral("Summary.dat")), Bytes(100, 'h'));
        ASSERT_TRUE(other.Start({QStringLiteral("--sales"), QStringLiteral("3")}));
        ASSERT_TRUE(held.Start({QStringLiteral("--sales"), QStringLiteral("4")}));
        // Read from the scale beforehand, as the bytes its kept copy must equal.
        const QByteArray reading = ReadFile(held.File(QString::fromLatin1(c.scaleFile)));
        const QString heldFile = QFileInfo(working(c.held, held)).fileName();
        const QByteArray before("an earlier run's, held open");
        // The file is not really open here: its name in `heldFiles` is what marks it as held. Its
        // contents show afterwards whether anything was written over it.
        ASSERT_TRUE(WriteFile(working(c.held, held), before));
        caseRun.AddScale(other.Address(), Item(other));
        caseRun.AddScale(held.Address(), Item(held));
        caseRun.parallel = c.parallel;
        caseRun.heldFiles = {heldFile.toUpper()};  // names match under any case
        caseRun.plan.readKinds = {c.kind};
        caseRun.plan.eraseKinds = {c.kind};
        // The holder as the system would name it.
        SetFileHolderLookup([](const QString&) { return QStringLiteral("EXCEL.EXE"); });
        // The lookup is set outside the run and would outlast this test, so the guard puts it back
        // at the end of each pass, however the pass ends.
        const auto restore = qScopeGuard([] { SetFileHolderLookup(nullptr); });
        DownloadJob(caseRun);
        EraseJob(caseRun);

        const FileOutcome& read = caseRun.outcomes.value(1).files.value(0);
        // The reading itself is complete, so it counts as received; the cause and the shortfall
        // tell that it did not get its proper name.
        EXPECT_EQ(read.status, FileOutcome::Status::Received);
        EXPECT_EQ(read.cause, FileOutcome::Cause::FileInUse);
        EXPECT_EQ(read.heldName.toLower(), heldFile.toLower());
        EXPECT_EQ(read.holder, QStringLiteral("EXCEL.EXE"));
        EXPECT_TRUE(read.Text().contains(QStringLiteral("EXCEL.EXE"))) << read.Text().toStdString();
        EXPECT_TRUE(caseRun.outcomes.value(1).Shortfall());
        EXPECT_EQ(ReadFile(working(c.held, held)), before);
        // The kept copy holds the bytes as the scale has them, even where the held file is the
        // CSV.
        EXPECT_EQ(ReadFile(working(c.kept, held)), reading);
        EXPECT_EQ(EraseOf(caseRun, 1), FileOutcome::Status::Kept);
        // The held scale was added second, so the last outcome is its erase, withheld for the same
        // cause as its reading fell short.
        EXPECT_EQ(caseRun.outcomes.last().files.value(0).cause, FileOutcome::Cause::FileInUse);
        EXPECT_FALSE(AskedToErase(held));

        // The first scale, served in the same run, has no shortfall and is erased: one held name
        // affects one scale.
        EXPECT_FALSE(caseRun.outcomes.value(0).Shortfall());
        EXPECT_EQ(EraseOf(caseRun, 0), FileOutcome::Status::Erased);
        EXPECT_TRUE(AskedToErase(other));
    }
}
