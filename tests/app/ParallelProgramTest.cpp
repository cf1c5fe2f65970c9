// The program end to end with the same scales served one after another and eight at once: a
// sound scale, one that falls silent, one that refuses the connection, one that drops it and a
// second sound one. Each run gets fresh scales with the same files.

#include <QDir>
#include <QJsonArray>
#include <memory>

#include "ProgramSupport.h"

using namespace tarvonix;
using namespace tarvonix::test;

namespace {

// What a run leaves and says, for comparing two runs.
struct RunFacts {
    int exitCode = -1;
    QMap<QString, QByteArray> files;  // the working folder's files but the logs
    QJsonArray scales;                // the result file's scales
    QList<QStringList> requests;      // what each scale got, in list order
};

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
    const ProgramResult result = RunProgram(
        folder,
        // The CSV by a name relative to the working folder, so that "log.dat" is alike.
        {QStringLiteral("WRITE"), QStringLiteral("1"), QStringLiteral("goods.csv"),
         QStringLiteral("READ"), QStringLiteral("8"), QStringLiteral("0"), QStringLiteral("READ"),
         QStringLiteral("4"), QStringLiteral("0"), QStringLiteral("ERASE"), QStringLiteral("8"),
         QStringLiteral("0")},
        {QStringLiteral("--console"), QStringLiteral("--parallel"), parallel}, 180000);

    RunFacts facts;
    facts.exitCode = result.exitCode;
    const QDir dir(folder.Path());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (!name.endsWith(QStringLiteral(".log")))
            facts.files[name] = folder.Read(name);
    }
    facts.scales = result.report.value(QStringLiteral("scales")).toArray();
    for (const auto& scale : scales)
        facts.requests << scale->Requests();
    return facts;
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
}
