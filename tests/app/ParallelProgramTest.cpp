// The program end to end with the same scales served one after another and eight at once: a
// sound scale, one that falls silent, one that refuses the connection, one that drops it and a
// second sound one. Each run gets fresh scales with the same files.

#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <memory>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "ProgramSupport.h"
#include "support/Products.h"

using namespace tarvonix;
using namespace tarvonix::test;

namespace {

// What a run leaves and says, for comparing two runs.
struct RunFacts {
    int exitCode = -1;
    QMap<QString, QByteArray> files;  // the working folder's files but the logs
    QJsonArray scales;                // the result file's scales
    QList<QStringList> requests;      // what each scale got, in list order
    QStringList output, errors;       // the lines of standard output and standard error
};

RunFacts FactsOf(const ProgramResult& result,
                 const ProgramFolder& folder,
                 const QList<const Scale*>& scales) {
    RunFacts facts;
    facts.exitCode = result.exitCode;
    for (const QString& name : QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden)) {
        if (!name.endsWith(QStringLiteral(".log")))
            facts.files[name] = folder.Read(name);
    }
    facts.scales = result.report.value(QStringLiteral("scales")).toArray();
    for (const Scale* scale : scales)
        facts.requests << scale->Requests();
    facts.output = result.output.split(u'\n', Qt::SkipEmptyParts);
    facts.errors = result.errors.split(u'\n', Qt::SkipEmptyParts);
    return facts;
}

RunFacts RunWith(const QString& parallel) {
    const QList<QStringList> faults = {
        {QStringLiteral("--sales"), QStringLiteral("3")},
        {QStringLiteral("--silent-after"), QStringLiteral("2")},
        {QStringLiteral("--no-tcp")},
        {QStringLiteral("--drop-after"), QStringLiteral("3")},
        {QStringLiteral("--sales"), QStringLiteral("5")},
    };
    QList<std::shared_ptr<Scale>> scales;
    QByteArray list;
    for (int i = 0; i < faults.size(); ++i) {
        auto scale = std::make_shared<Scale>(QStringLiteral("127.0.13.%1").arg(i + 1));
        WriteFile(scale->File(QStringLiteral("Logo.dat")), QByteArray(1500, char('a' + i)));
        if (!scale->Start(faults[i]))
            ADD_FAILURE() << "scale " << i << " did not start";
        list += scale->Address().toLatin1() + "\r\n";
        scales << scale;
    }
    ProgramFolder folder;
    folder.WriteSettings("[Global]\r\nAutoload=10");
    folder.Write(QStringLiteral("Scales.txt"), list);
    folder.Write(QStringLiteral("goods.csv"), ProductsCsv);
    const ProgramResult result =
        RunProgram(folder,
                   // The CSV by a name relative to the working folder, so that "log.dat" is alike.
                   {QStringLiteral("WRITE"), QStringLiteral("1"), QStringLiteral("goods.csv"),
                    QStringLiteral("READ"), QStringLiteral("8"), QStringLiteral("0"),
                    QStringLiteral("READ"), QStringLiteral("4"), QStringLiteral("0"),
                    QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0")},
                   {QStringLiteral("--console"), QStringLiteral("--parallel"), parallel}, 180000);

    QList<const Scale*> served;
    for (const auto& scale : scales)
        served << scale.get();
    return FactsOf(result, folder, served);
}

}  // namespace

TEST(Parallel, EightAtOnceLeaveWhatOneAfterAnotherLeaves) {
    const RunFacts one = RunWith(QStringLiteral("1"));
    const RunFacts eight = RunWith(QStringLiteral("8"));

    EXPECT_EQ(one.exitCode, 1);
    EXPECT_EQ(eight.exitCode, one.exitCode);
    EXPECT_EQ(eight.files.keys(), one.files.keys());
    for (const QString& name : one.files.keys())
        EXPECT_EQ(eight.files.value(name), one.files.value(name)) << name.toStdString();
    // The sales of the sound scales are there, and "Logo.dat" is the last sound scale's.
    EXPECT_TRUE(one.files.contains(QStringLiteral("Transact127.0.13.1.csv")));
    EXPECT_TRUE(one.files.contains(QStringLiteral("Transact127.0.13.5.csv")));
    EXPECT_EQ(one.files.value(QStringLiteral("Logo.dat")), QByteArray(1500, 'e'));
    EXPECT_EQ(eight.scales, one.scales);
    // Each scale saw the same frames on its line.
    EXPECT_EQ(eight.requests, one.requests);
    // What fell short is told once, on standard error, and not on standard output as well.
    for (const RunFacts* facts : {&one, &eight}) {
        ASSERT_FALSE(facts->errors.isEmpty());
        for (const QString& line : facts->errors)
            EXPECT_FALSE(facts->output.contains(line)) << line.toStdString();
    }
}

namespace {

// Many products, so that uploads that overlapped would mix their blocks.
QByteArray ManyProductsCsv() {
    QByteArray csv = ProductsCsv.left(ProductsCsv.indexOf("\r\n") + 2);
    for (int plu = 1; plu <= 400; ++plu)
        csv += QByteArray::number(plu) + ";0;1;2;22;99,90;0;0;0;0;;3;0;\xcc\xee\xeb\xee\xea\xee " +
               QByteArray::number(plu) + ";;0;\r\n";
    return csv;
}

RunFacts RunOnOneScaleListedThrice(const QString& parallel) {
    Scale scale(QStringLiteral("127.0.7.1"));
    Scale other(QStringLiteral("127.0.7.2"));
    if (!scale.Start() || !other.Start())
        ADD_FAILURE() << "a scale did not start";
    ProgramFolder folder;
    folder.WriteSettings("[Global]\r\nAutoload=10");
    // One scale by its address, by the same address with leading zeros, and again as at first.
    folder.Write(QStringLiteral("Scales.txt"),
                 "127.0.7.1\r\n127.000.007.001\r\n127.0.7.2\r\n127.0.7.1\r\n");
    folder.Write(QStringLiteral("goods.csv"), ManyProductsCsv());
    const ProgramResult result =
        RunProgram(folder,
                   {QStringLiteral("WRITE"), QStringLiteral("1"), QStringLiteral("goods.csv"),
                    QStringLiteral("READ"), QStringLiteral("1"), QStringLiteral("0"),
                    QStringLiteral("ERASE"), QStringLiteral("1"), QStringLiteral("0")},
                   {QStringLiteral("--console"), QStringLiteral("--parallel"), parallel}, 180000);
    return FactsOf(result, folder, {&scale, &other});
}

}  // namespace

// A scale listed more than once is served by one worker, its lines one after another: two
// uploads never mix in it, and the run ends as the run one after another does.
TEST(Parallel, AScaleListedTwiceIsNeverServedTwiceAtOnce) {
    const RunFacts one = RunOnOneScaleListedThrice(QStringLiteral("1"));
    const RunFacts four = RunOnOneScaleListedThrice(QStringLiteral("4"));

    EXPECT_EQ(one.exitCode, 0);
    EXPECT_EQ(four.exitCode, one.exitCode);
    EXPECT_EQ(four.files, one.files);
    EXPECT_EQ(four.scales, one.scales);
    EXPECT_EQ(four.requests, one.requests);
    // What came back is what went up: 400 products and the header.
    EXPECT_EQ(one.files.value(QStringLiteral("Products.csv")).count("\r\n"), 401);
}

// A conversion that fails on a scale served beside others names the file where it ends up, not
// the folder the scale's files were received into, and the log keeps what the download did.
TEST(Parallel, AConversionErrorNamesTheFinalPath) {
    // One product whose best-before date has month 13.
    QByteArray record = ProductRecord(7, QByteArray(47, '\0'));
    record.replace(35, 4, "    ");
    record.replace(43, 9, QByteArray::fromHex("00000D00000D00000D"));
    record.replace(23, 6, QByteArray::fromHex("0A0D01000000"));
    Scale sound(QStringLiteral("127.0.7.3"));
    Scale broken(QStringLiteral("127.0.7.4"));
    WriteFile(broken.File(QStringLiteral("Products.dat")), record);
    ASSERT_TRUE(sound.Start());
    ASSERT_TRUE(broken.Start());
    ProgramFolder folder;
    folder.WriteSettings("[Global]\r\nAutoload=10");
    folder.Write(QStringLiteral("Scales.txt"), "127.0.7.3\r\n127.0.7.4\r\n");

    const ProgramResult result = RunProgram(
        folder, {QStringLiteral("READ"), QStringLiteral("1"), QStringLiteral("0")},
        {QStringLiteral("--console"), QStringLiteral("--parallel"), QStringLiteral("2")});

    EXPECT_EQ(result.exitCode, 2);
    const QString final = QDir(folder.Path()).filePath(QStringLiteral("Products.dat"));
    const QJsonArray errors = result.report.value(QStringLiteral("errors")).toArray();
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors[0].toString().contains(final)) << errors[0].toString().toStdString();
    EXPECT_FALSE(result.errors.contains(QStringLiteral(".tarvonix-part")))
        << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains(final));
    const QJsonObject scale = result.report.value(QStringLiteral("scales")).toArray()[1].toObject();
    const QString text = scale.value(QStringLiteral("jobs"))
                             .toArray()[0]
                             .toObject()
                             .value(QStringLiteral("text"))
                             .toString();
    EXPECT_FALSE(text.contains(QStringLiteral(".tarvonix-part"))) << text.toStdString();
    // The log keeps the outcome in its own words, without the scale's folder either.
    const QStringList logged =
        folder.LogLines(QStringLiteral("Tv.log"))
            .filter(QRegularExpression(QStringLiteral("^   127\\.0\\.7\\.4 \\(KAV\\): ")));
    ASSERT_EQ(logged.size(), 1) << folder.Read(QStringLiteral("Tv.log")).toStdString();
    EXPECT_FALSE(logged[0].contains(QStringLiteral(".tarvonix-part"))) << logged[0].toStdString();
}

// A limit of open files that holds fewer scales than asked: the run serves fewer at once, says so,
// and every scale's sales arrive. The soft limit, which holds only one, is raised first.
TEST(Parallel, AsManyAtOnceAsTheLimitOfOpenFilesHolds) {
#ifdef _WIN32
    GTEST_SKIP() << "no limit of open files binds the program there";
#else
    const int scaleCount = 8;
    std::vector<std::unique_ptr<Scale>> scales;
    QByteArray list;
    for (int i = 0; i < scaleCount; ++i) {
        scales.push_back(std::make_unique<Scale>(QStringLiteral("127.0.15.%1").arg(i + 1)));
        ASSERT_TRUE(scales.back()->Start({QStringLiteral("--sales"), QString::number(i + 1)}));
        list += scales.back()->Address().toLatin1() + "\r\n";
    }
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), list);
    folder.WriteSettings("[Global]\r\nAutoload=10");
    const ProgramResult result = RunProgram(
        folder, {QStringLiteral("READ"), QStringLiteral("8"), QStringLiteral("0")},
        {QStringLiteral("--console"), QStringLiteral("--parallel"), QString::number(scaleCount)},
        180000, [] {
            // A few scales' worth beyond the program's own under the hard limit, one's under the
            // soft one.
            const rlimit files{24, 88};
            ::setrlimit(RLIMIT_NOFILE, &files);
        });

    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    for (int i = 0; i < scaleCount; ++i) {
        const QString sales = QStringLiteral("Transact127.0.15.%1.csv").arg(i + 1);
        EXPECT_TRUE(QFileInfo::exists(folder.File(sales))) << sales.toStdString();
    }
    const QRegularExpressionMatch served =
        QRegularExpression(QStringLiteral("Scales Served At Once: up to (\\d+)"))
            .match(QString::fromUtf8(folder.Read(QStringLiteral("Tv.log"))));
    ASSERT_TRUE(served.hasMatch());
    EXPECT_GT(served.captured(1).toInt(), 1);
    EXPECT_LT(served.captured(1).toInt(), scaleCount);
    // Said once, on standard error as the other warnings are, and in the log.
    EXPECT_EQ(result.errors.count(QStringLiteral("(88)")), 1) << result.errors.toStdString();
    EXPECT_EQ(folder.Read(QStringLiteral("Tv.log")).count("(88)"), 1);
#endif
}
