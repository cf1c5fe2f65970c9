// The program end to end (tarvonix --console, real pauses) with a failing scale listed before a
// sound one in "Scales.txt":
//
//   case                  first scale        command line                  expected
//   SilentScale           --silent-after 1   WRITE 1, READ 1, READ 8       exit 1; the second
//                         (first block)                                    scale got the products,
//                                                                          its products and sales
//                                                                          are the CSV files left
//   RefusedConnection     --no-tcp           READ 4                        exit 1; "Logo.dat" is
//                                                                          the second scale's
//   DroppedConnection     --drop-after 1     ERASE 1, ERASE 8              exit 1: the first
//                         (after 128)                                      scale's kinds are not
//                                                                          erased (8 not even
//                                                                          attempted); the
//                                                                          second's are
//   SalesCutShort         --silent-after 4   READ 8, ERASE 8               exit 1: the first
//                         (block 3 of 5)                                   scale's sales are
//                                                                          incomplete and kept in
//                                                                          it; the second's erased
//   ScaleKilled           killed in the      READ 8, ERASE 8               exit 1: what arrived is
//                         middle of 5000                                   saved as whole rows, it
//                         sales                                            is reported incomplete
//
// Bound: the pauses of the messages each scale shows plus the waits that run out (2000 ms),
// plus a margin for start-up and a loaded machine.

#include <signal.h>
#include <QElapsedTimer>
#include <QThread>
#include <thread>

#include <QJsonArray>

#include "../app/ProgramSupport.h"
#include "support/Products.h"

using namespace tarvonix;
using namespace tarvonix::test;

namespace {

// What the console said on both streams: outcomes on standard output, shortfalls on standard
// error.
QString Said(const ProgramResult& result) {
    return result.output + result.errors;
}

constexpr int Margin = 3000;
constexpr int Wait = 2000;

// A folder that lists both scales and serves them without asking.
void ListScales(const ProgramFolder& folder, const Scale& first, const Scale& second) {
    folder.WriteSettings("[Global]\r\nAutoload=5");
    folder.Write(QStringLiteral("Scales.txt"),
                 first.Address().toLatin1() + "\r\n" + second.Address().toLatin1() + "\r\n");
}

QString Item(const Scale& scale) {
    return scale.Address() + QStringLiteral(" (KAV)");
}

// The values of `key` the result file gives the files of that job, "" for none.
QStringList FileValues(const QJsonObject& report, int index, const char* job, const char* key) {
    QStringList values;
    for (const QJsonValue& file :
         ReportedJob(report, index, job).value(QStringLiteral("files")).toArray())
        values << file.toObject().value(QLatin1String(key)).toString();
    return values;
}

QStringList ReasonCodes(const QJsonObject& report, int index, const char* job) {
    return FileValues(report, index, job, "reasonCode");
}

QStringList Outcomes(const QJsonObject& report, int index, const char* job) {
    return FileValues(report, index, job, "outcome");
}

// The first file of that job in the result file.
QJsonObject FirstFile(const QJsonObject& report, int index, const char* job) {
    return ReportedJob(report, index, job)
        .value(QStringLiteral("files"))
        .toArray()
        .at(0)
        .toObject();
}

// Whether the console printed the job's line as the result file words it.
bool Printed(const ProgramResult& result, int index, const char* job) {
    const QString text =
        ReportedJob(result.report, index, job).value(QStringLiteral("text")).toString();
    return !text.isEmpty() && Said(result).contains(text);
}

}  // namespace

TEST(ProgramFaults, SilentScale) {
    Scale silent(QStringLiteral("127.0.9.100"));
    Scale sound(QStringLiteral("127.0.9.101"));
    ASSERT_TRUE(silent.Start({QStringLiteral("--silent-after"), QStringLiteral("1")}));
    ASSERT_TRUE(sound.Start({QStringLiteral("--sales"), QStringLiteral("3")}));
    ProgramFolder folder;
    ListScales(folder, silent, sound);
    folder.Write(QStringLiteral("goods.csv"), ProductsCsv);

    QElapsedTimer timer;
    timer.start();
    const ProgramResult result =
        RunProgram(folder, {QStringLiteral("WRITE"), QStringLiteral("1"),
                            folder.File(QStringLiteral("goods.csv")), QStringLiteral("READ"),
                            QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("READ"),
                            QStringLiteral("8"), QStringLiteral("0")});
    // Upload: silent 100 + 100 + a wait + the error verdict 2000, then the sound scale 100 + 100
    // + 2000. Download: silent 100 + 100 + a wait for the open command (nothing is sent after
    // it: both kinds are not attempted), then the sound one 100 + 100 + 1000.
    const int bound = (200 + Wait + 2000) + 2200 + (200 + Wait + 2000) + 1200;
    EXPECT_LE(timer.elapsed(), bound + Margin);

    EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();
    const QByteArray products = folder.Read(QStringLiteral("products.dat"));
    EXPECT_FALSE(products.isEmpty());
    EXPECT_EQ(ReadFile(sound.File(QStringLiteral("Products.dat"))), products);
    EXPECT_TRUE(
        folder.Read(QStringLiteral("Products.csv"))
            .endsWith("\r\n12;0;1;2;22;99,90;0;0;0;0;;3;0;\xcc\xee\xeb\xee\xea\xee;;0;\r\n"));
    const QString sales = QStringLiteral("Transact") + sound.Address();
    EXPECT_EQ(folder.Read(sales + QStringLiteral(".dat")),
              ReadFile(sound.File(QStringLiteral("Transact.dat"))));
    EXPECT_EQ(folder.Read(sales + QStringLiteral(".csv")).count("\r\n"), 1 + 3);
    EXPECT_FALSE(QFile::exists(
        folder.File(QStringLiteral("Transact") + silent.Address() + QStringLiteral(".csv"))));
    // Each link's first request is answered: the products went unanswered, and so did the first
    // block read, after which the sales were never asked for.
    EXPECT_EQ(ReasonCodes(result.report, 0, "upload"), QStringList{QStringLiteral("no-reply")});
    EXPECT_EQ(ReasonCodes(result.report, 0, "download"),
              QStringList({QStringLiteral("no-reply"), QStringLiteral("link-ended")}));
    EXPECT_EQ(ReasonCodes(result.report, 1, "download"), QStringList({QString(), QString()}));
}

TEST(ProgramFaults, RefusedConnection) {
    Scale refusing(QStringLiteral("127.0.9.102"));
    Scale sound(QStringLiteral("127.0.9.103"));
    const QByteArray logo(2500, 'l');
    WriteFile(refusing.File(QStringLiteral("Logo.dat")), "other");
    WriteFile(sound.File(QStringLiteral("Logo.dat")), logo);
    ASSERT_TRUE(refusing.Start({QStringLiteral("--no-tcp")}));
    ASSERT_TRUE(sound.Start());
    ProgramFolder folder;
    ListScales(folder, refusing, sound);

    QElapsedTimer timer;
    timer.start();
    const ProgramResult result =
        RunProgram(folder, {QStringLiteral("READ"), QStringLiteral("4"), QStringLiteral("0")});
    // 100 + the connection error 1000, then 100 + 100 + 1000.
    EXPECT_LE(timer.elapsed(), 1100 + 1200 + Margin);

    EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();
    EXPECT_EQ(folder.Read(QStringLiteral("Logo.dat")), logo);
    EXPECT_FALSE(
        ReportedJob(result.report, 0, "download").value(QStringLiteral("reached")).toBool(true));
    EXPECT_TRUE(Printed(result, 0, "download")) << Said(result).toStdString();
    EXPECT_EQ(ReportedJob(result.report, 0, "download").value(QStringLiteral("reasonCode")),
              QStringLiteral("connection"));
    EXPECT_TRUE(
        ReportedJob(result.report, 1, "download").value(QStringLiteral("reasonCode")).isNull());
}

TEST(ProgramFaults, DroppedConnection) {
    Scale dropping(QStringLiteral("127.0.9.104"));
    Scale sound(QStringLiteral("127.0.9.105"));
    for (Scale* scale : {&dropping, &sound})
        WriteFile(scale->File(QStringLiteral("Products.dat")), "p");
    ASSERT_TRUE(dropping.Start({QStringLiteral("--drop-after"), QStringLiteral("1"),
                                QStringLiteral("--sales"), QStringLiteral("2")}));
    ASSERT_TRUE(sound.Start({QStringLiteral("--sales"), QStringLiteral("2")}));
    ProgramFolder folder;
    ListScales(folder, dropping, sound);

    QElapsedTimer timer;
    timer.start();
    const ProgramResult result =
        RunProgram(folder, {QStringLiteral("ERASE"), QStringLiteral("1"), QStringLiteral("0"),
                            QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0")});
    // Each scale: 100 + 100 + 1000; a closed connection costs no wait.
    EXPECT_LE(timer.elapsed(), 2 * 1200 + Margin);

    EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();
    EXPECT_TRUE(QFile::exists(dropping.File(QStringLiteral("Products.dat"))));
    EXPECT_FALSE(QFile::exists(sound.File(QStringLiteral("Products.dat"))));
    EXPECT_FALSE(QFile::exists(sound.File(QStringLiteral("Transact.dat"))));
    // The closed connection is noticed at the reply to kind 1 or before it; kind 8 is never sent.
    const QStringList dropped = Outcomes(result.report, 0, "erase");
    ASSERT_EQ(dropped.size(), 2);
    EXPECT_TRUE(dropped[0] == QStringLiteral("unanswered") ||
                dropped[0] == QStringLiteral("not attempted"))
        << dropped[0].toStdString();
    EXPECT_EQ(dropped[1], QStringLiteral("not attempted"));
    EXPECT_EQ(Outcomes(result.report, 1, "erase"),
              QStringList({QStringLiteral("erased"), QStringLiteral("erased")}));
    EXPECT_TRUE(Printed(result, 0, "erase")) << Said(result).toStdString();
    const QStringList codes = ReasonCodes(result.report, 0, "erase");
    ASSERT_EQ(codes.size(), 2);
    EXPECT_TRUE(codes[0] == QStringLiteral("connection") ||
                codes[0] == QStringLiteral("link-ended"))
        << codes[0].toStdString();
    EXPECT_EQ(codes[1], QStringLiteral("link-ended"));
}

TEST(ProgramFaults, SalesCutShort) {
    // 100 sales are five blocks; the scale answers 128, the date, blocks 1 and 2, then nothing.
    Scale silent(QStringLiteral("127.0.9.106"));
    Scale sound(QStringLiteral("127.0.9.107"));
    ASSERT_TRUE(silent.Start({QStringLiteral("--silent-after"), QStringLiteral("4"),
                              QStringLiteral("--sales"), QStringLiteral("100")}));
    ASSERT_TRUE(sound.Start({QStringLiteral("--sales"), QStringLiteral("3")}));
    const QByteArray sales = ReadFile(silent.File(QStringLiteral("Transact.dat")));
    ProgramFolder folder;
    ListScales(folder, silent, sound);

    const ProgramResult result =
        RunProgram(folder, {QStringLiteral("READ"), QStringLiteral("8"), QStringLiteral("0"),
                            QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0")});

    EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();
    const QJsonObject cut = FirstFile(result.report, 0, "download");
    EXPECT_EQ(cut.value(QStringLiteral("outcome")).toString(), QStringLiteral("incomplete"));
    EXPECT_EQ(cut.value(QStringLiteral("blocks")).toInt(), 2);
    EXPECT_EQ(cut.value(QStringLiteral("blockCount")).toInt(), 5);
    EXPECT_EQ(cut.value(QStringLiteral("bytes")).toInt(), 2048);
    EXPECT_EQ(Outcomes(result.report, 0, "erase"), QStringList{QStringLiteral("kept")});
    EXPECT_EQ(Outcomes(result.report, 1, "erase"), QStringList{QStringLiteral("erased")});
    EXPECT_TRUE(Printed(result, 0, "download")) << Said(result).toStdString();
    // The scale keeps every sale, and no erase command reached it.
    EXPECT_EQ(ReadFile(silent.File(QStringLiteral("Transact.dat"))), sales);
    for (const QString& request : silent.Requests())
        EXPECT_FALSE(request.startsWith(QStringLiteral("F8 55 CE 05 00 81")));
    EXPECT_FALSE(QFile::exists(sound.File(QStringLiteral("Transact.dat"))));
    // What arrived is saved: 40 whole sales of the 2048 bytes, under a name no import of the
    // whole sales files takes, since the next run reads them again.
    EXPECT_EQ(
        folder
            .Read(QStringLiteral("Incomplete-Transact") + silent.Address() + QStringLiteral(".csv"))
            .count("\r\n"),
        1 + 40);
    EXPECT_FALSE(QFile::exists(
        folder.File(QStringLiteral("Transact") + silent.Address() + QStringLiteral(".csv"))));
    EXPECT_EQ(ReasonCodes(result.report, 0, "download"), QStringList{QStringLiteral("no-reply")});
    EXPECT_EQ(ReasonCodes(result.report, 0, "erase"),
              QStringList{QStringLiteral("incomplete-read")});
    EXPECT_EQ(ReasonCodes(result.report, 1, "erase"), QStringList{QString()});
}

TEST(ProgramFaults, ScaleKilled) {
    Scale dying(QStringLiteral("127.0.9.108"));
    // 5000 sales are 245 blocks; each reply waits 20 ms, so the file takes seconds to read.
    ASSERT_TRUE(dying.Start({QStringLiteral("--sales"), QStringLiteral("5000"),
                             QStringLiteral("--delay"), QStringLiteral("20")}));
    const QByteArray sales = ReadFile(dying.File(QStringLiteral("Transact.dat")));
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), dying.Address().toLatin1() + "\r\n");

    // Kills the scale once ten blocks have been asked for.
    const qint64 pid = dying.Process().ProcessId();
    std::thread killer([&] {
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (dying.Requests().filter(QStringLiteral("F8 55 CE 06 00 85 08")).size() >= 10) {
                ::kill(pid_t(pid), SIGKILL);
                return;
            }
            QThread::msleep(5);
        }
    });
    const ProgramResult result =
        RunProgram(folder, {QStringLiteral("READ"), QStringLiteral("8"), QStringLiteral("0"),
                            QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0")});
    killer.join();

    EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();
    EXPECT_EQ(Outcomes(result.report, 0, "download"), QStringList{QStringLiteral("incomplete")});
    EXPECT_EQ(ReadFile(dying.File(QStringLiteral("Transact.dat"))), sales);
    const QString name = QStringLiteral("Incomplete-Transact") + dying.Address();
    const QByteArray received = folder.Read(name + QStringLiteral(".dat"));
    // The tenth request followed the ninth block.
    EXPECT_GE(received.size(), 9 * 1024);
    EXPECT_LT(received.size(), sales.size());
    EXPECT_TRUE(sales.startsWith(received));
    const QByteArray csv = folder.Read(name + QStringLiteral(".csv"));
    EXPECT_TRUE(csv.endsWith("\r\n"));
    EXPECT_EQ(csv.count("\r\n"), 1 + received.size() / 50);
    // A scale that went away closed its connection: that is no wait that ran out.
    EXPECT_EQ(ReasonCodes(result.report, 0, "download"), QStringList{QStringLiteral("connection")});
}

// Replies whose CRC is wrong: what they carry is kept and the run says how many there were, but
// the file is not verified and stays in the scale.
TEST(ProgramFaults, RepliesWithAWrongCrc) {
    Scale scale(QStringLiteral("127.0.9.120"));
    const QByteArray logo(3000, 'l');
    WriteFile(scale.File(QStringLiteral("Logo.dat")), logo);
    // 128 and block 1 sound, blocks 2 and 3 not.
    ASSERT_TRUE(scale.Start({QStringLiteral("--bad-crc-after"), QStringLiteral("2")}));
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), scale.Address().toLatin1() + "\r\n");

    const ProgramResult result =
        RunProgram(folder, {QStringLiteral("READ"), QStringLiteral("4"), QStringLiteral("0"),
                            QStringLiteral("ERASE"), QStringLiteral("4"), QStringLiteral("0")});

    EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();
    EXPECT_EQ(folder.Read(QStringLiteral("Logo.dat")), logo);
    EXPECT_EQ(ReadFile(scale.File(QStringLiteral("Logo.dat"))), logo);
    // Told at once on standard error and in the log, which keeps its own words.
    EXPECT_TRUE(
        result.errors.contains(QStringLiteral("tarvonix: ") + Item(scale) + QStringLiteral(": ")))
        << result.errors.toStdString();
    EXPECT_TRUE(folder.LogLines(QStringLiteral("Tv.log"))
                    .contains(QStringLiteral("   ") + Item(scale) +
                              QStringLiteral(": file 4: 2 replies failed their CRC")));
    const QJsonArray jobs = result.report.value(QStringLiteral("scales"))
                                .toArray()[0]
                                .toObject()
                                .value(QStringLiteral("jobs"))
                                .toArray();
    ASSERT_EQ(jobs.size(), 2);
    const QJsonObject read =
        jobs[0].toObject().value(QStringLiteral("files")).toArray()[0].toObject();
    EXPECT_EQ(read.value(QStringLiteral("outcome")).toString(), QStringLiteral("received"));
    EXPECT_EQ(read.value(QStringLiteral("crcFailures")).toInt(), 2);
    EXPECT_FALSE(read.value(QStringLiteral("verified")).toBool(true));
    const QJsonObject kept =
        jobs[1].toObject().value(QStringLiteral("files")).toArray()[0].toObject();
    EXPECT_EQ(kept.value(QStringLiteral("outcome")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(ReasonCodes(result.report, 0, "download"), QStringList{QStringLiteral("crc")});
    EXPECT_EQ(ReasonCodes(result.report, 0, "erase"), QStringList{QStringLiteral("crc")});
}

// Products cut inside a record by a scale that stops answering: the whole records are saved,
// the run ends incomplete, and the erase of another kind still runs.
TEST(ProgramFaults, ProductsCutInsideARecord) {
    Scale scale(QStringLiteral("127.0.9.109"));
    // 56 records of 53 bytes: three blocks; the cut after two falls inside the 39th record.
    QByteArray products;
    for (quint32 plu = 1; plu <= 56; ++plu) {
        QByteArray record = ProductRecord(plu, QByteArray(47, '\0'));
        record.replace(35, 4, "    ");
        record.replace(43, 9, QByteArray::fromHex("00000D00000D00000D"));
        products += record;
    }
    WriteFile(scale.File(QStringLiteral("Products.dat")), products);
    // 128, the date, the one block of sales, blocks 1 and 2 of the products; then nothing until
    // the next link.
    ASSERT_TRUE(scale.Start({QStringLiteral("--sales"), QStringLiteral("3"),
                             QStringLiteral("--silent-after"), QStringLiteral("5")}));
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), scale.Address().toLatin1() + "\r\n");

    const ProgramResult result =
        RunProgram(folder, {QStringLiteral("READ"), QStringLiteral("8"), QStringLiteral("0"),
                            QStringLiteral("READ"), QStringLiteral("1"), QStringLiteral("0"),
                            QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0")});

    EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();
    EXPECT_TRUE(result.report.value(QStringLiteral("errors")).toArray().isEmpty());
    const QString part = QStringLiteral("Incomplete-Products") + scale.Address();
    EXPECT_EQ(folder.Read(part + QStringLiteral(".dat")), products.left(2048));
    EXPECT_EQ(folder.Read(part + QStringLiteral(".csv")).count("\r\n"), 1 + 2048 / 53);
    EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("Products.csv"))));
    EXPECT_EQ(Outcomes(result.report, 0, "erase"), QStringList{QStringLiteral("erased")});
    EXPECT_FALSE(QFile::exists(scale.File(QStringLiteral("Transact.dat"))));
}
