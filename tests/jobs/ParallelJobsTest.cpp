// Scales served at once: outcomes and files as one after another, and one serial port never
// used by two scales at the same time.

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QHostInfo>
#include <QTemporaryDir>

#include "JobSupport.h"
#include "jobs/Receive.h"
#include "jobs/Transmit.h"
#include "link/SerialPort.h"
#include "support/Platform.h"

using namespace tarvonix;
using namespace tarvonix::test;
using Step = RecordingView::Step;

namespace {

// A products record of PLU `plu` with empty texts, as the export reads it.
QByteArray ProductsOf(quint32 plu) {
    QByteArray record(53, '\0');
    for (int i = 0; i < 4; ++i)
        record[i] = char((plu >> (8 * i)) & 0xFF);
    record[4] = char(53 - 6);
    record.replace(35, 4, "    ");
    record.replace(43, 9, QByteArray::fromHex("00000D00000D00000D"));
    return record;
}

// Erases kinds 4 and 2 on `items`, up to `parallel` items at a time; what came of each item.
QList<ScaleOutcome> EraseAtOnce(const QList<ScaleEntry>& items, int parallel = 8) {
    QTemporaryDir folder;
    RecordingView view;
    JobRun run(folder.path(), RegionalSettings{}, view);
    run.parallel = parallel;
    run.plan.eraseKinds = {4, 2};
    run.scales = items;
    EraseJob(run);
    return run.outcomes;
}

// Two items of one scale, each erasing two kinds: each item's exchange (128, then an erase per
// kind) is whole before the other's begins.
void ExpectTurns(const Scale& scale) {
    const QStringList requests = scale.Requests();
    ASSERT_EQ(requests.size(), 6);
    for (int first : {0, 3}) {
        EXPECT_TRUE(requests[first].startsWith(QStringLiteral("F8 55 CE 01 00 80"))) << first;
        EXPECT_TRUE(requests[first + 1].startsWith(QStringLiteral("F8 55 CE 05 00 81"))) << first;
        EXPECT_TRUE(requests[first + 2].startsWith(QStringLiteral("F8 55 CE 05 00 81"))) << first;
    }
}

}  // namespace

TEST(ParallelJobs, DownloadLeavesWhatOneAfterAnotherLeaves) {
    QTemporaryDir folder;
    RecordingView view;
    JobRun run(folder.path(), RegionalSettings{}, view);
    run.parallel = 8;
    run.plan.readKinds = {8, 1};
    QList<std::shared_ptr<Scale>> scales;
    for (int i = 1; i <= 4; ++i) {
        auto scale = std::make_shared<Scale>(QStringLiteral("127.0.12.%1").arg(i));
        ASSERT_TRUE(WriteFile(scale->File(QStringLiteral("Products.dat")), ProductsOf(quint32(i))));
        // The third scale does not answer: it is the one left out, the others go on.
        ASSERT_TRUE(
            scale->Start(i == 3 ? QStringList{QStringLiteral("--silent-after"), QStringLiteral("1")}
                                : QStringList{QStringLiteral("--sales"), QString::number(i)}));
        run.AddScale(scale->Address(), scale->Address() + QStringLiteral(" (KAV)"));
        scales << scale;
    }

    DownloadJob(run);

    ASSERT_EQ(run.outcomes.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run.outcomes[i].item, scales[i]->Address() + QStringLiteral(" (KAV)"));
        EXPECT_EQ(run.outcomes[i].Shortfall(), i == 2);
    }
    const QDir dir(folder.path());
    for (int i : {1, 2, 4}) {
        const QString csv = QStringLiteral("Transact127.0.12.%1.csv").arg(i);
        EXPECT_EQ(ReadFile(dir.filePath(csv)).count("\r\n"), i + 1) << csv.toStdString();
    }
    // The last scale's products remain, as when each replaces the one before.
    EXPECT_TRUE(ReadFile(dir.filePath(QStringLiteral("Products.csv"))).contains("\r\n4;"));
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("Products.dat"))), ProductsOf(4));
    // Nothing of the scales' own folders is left.
    EXPECT_TRUE(dir.entryList({QStringLiteral("*.tarvonix-part")},
                              QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)
                    .isEmpty());
    // The state text counts the scales that are done.
    EXPECT_EQ(view.steps.first().message, QStringLiteral("Получение данных от весов: 0 из 4"));
    EXPECT_EQ(view.steps.last().message, QStringLiteral("Получение данных от весов: 4 из 4"));
    EXPECT_EQ(view.bar.TotalParts(), 4);
    EXPECT_EQ(view.bar.PartsComplete(), 4);
    // Progress counts the scales done and under way, never one scale's bytes; nothing is under
    // way once the job is over.
    ASSERT_GE(view.progress.size(), 3);
    EXPECT_FALSE(view.progress.last().atOnce);
    EXPECT_EQ(view.progress.last().scale, 0);
    const TransferProgress& done = view.progress[view.progress.size() - 2];
    EXPECT_EQ(done.scalesDone, 4);
    EXPECT_EQ(done.scalesRunning, 0);
    int before = 0;
    for (qsizetype i = 0; i + 1 < view.progress.size(); ++i) {
        const TransferProgress& report = view.progress[i];
        EXPECT_TRUE(report.atOnce);
        EXPECT_EQ(report.scale, 0);
        EXPECT_EQ(report.scaleCount, 4);
        EXPECT_GE(report.scalesDone, before);
        EXPECT_LE(report.scalesDone + report.scalesRunning, 4);
        before = report.scalesDone;
    }
}

// A scale that closes the connection right after an answer: the item after it is the one left
// unanswered, however soon the close was seen, and those after it are not attempted; at once and
// one after another alike.
TEST(ParallelJobs, AConnectionClosedAfterAnAnswerEndsTheNextItemAlike) {
    QList<std::shared_ptr<Scale>> scales;
    QList<ScaleEntry> items;
    for (int i = 1; i <= 4; ++i) {
        auto scale = std::make_shared<Scale>(QStringLiteral("127.0.12.%1").arg(30 + i));
        // Answers the opening command and the first erase, then closes.
        ASSERT_TRUE(scale->Start({QStringLiteral("--drop-after"), QStringLiteral("2")}));
        items << ScaleEntry{scale->Address(), 1, scale->Address() + QStringLiteral(" (KAV)")};
        scales << scale;
    }
    for (const int parallel : {8, 1}) {
        for (const ScaleOutcome& outcome : EraseAtOnce(items, parallel)) {
            SCOPED_TRACE(outcome.item.toStdString() + " at --parallel " + std::to_string(parallel));
            ASSERT_EQ(outcome.files.size(), 2);
            EXPECT_EQ(outcome.files[0].status, FileOutcome::Status::Erased);
            EXPECT_EQ(outcome.files[1].status, FileOutcome::Status::Unanswered)
                << outcome.files[1].Text().toStdString();
            EXPECT_EQ(outcome.files[1].cause, FileOutcome::Cause::Connection);
        }
    }
}

TEST(ParallelJobs, EveryScaleGetsExactlyTheFileSent) {
    QTemporaryDir folder;
    RecordingView view;
    JobRun run(folder.path(), RegionalSettings{}, view);
    run.parallel = 4;
    run.plan.upload = true;
    QByteArray products(64 * 1024, '\0');
    for (qsizetype i = 0; i < products.size(); ++i)
        products[i] = char(i * 7 + i / 1024);
    ASSERT_TRUE(WriteFile(QDir(folder.path()).filePath(QStringLiteral("products.dat")), products));
    QList<std::shared_ptr<Scale>> scales;
    for (int i = 1; i <= 4; ++i) {
        auto scale = std::make_shared<Scale>(QStringLiteral("127.0.12.%1").arg(10 + i));
        ASSERT_TRUE(scale->Start());
        run.AddScale(scale->Address(), scale->Address());
        scales << scale;
    }

    UploadJob(run);

    ASSERT_EQ(run.outcomes.size(), 4);
    for (const auto& scale : scales) {
        SCOPED_TRACE(scale->Address().toStdString());
        // 64 frames each, built at the same time on four threads, none mixed with another's.
        EXPECT_TRUE(ReadFile(scale->File(QStringLiteral("Products.dat"))) == products);
    }
    for (const ScaleOutcome& outcome : run.outcomes)
        EXPECT_EQ(outcome.uploadVerdict, 0);
}

TEST(ParallelJobs, TwoItemsOnOneSerialPortTakeTurns) {
    SKIP_ON_WINDOWS(NotOnWindows::PseudoTerminal);
    QTemporaryDir ports;
    Scale scale(QStringLiteral("127.0.12.20"));
    ASSERT_TRUE(StartSerialScale(scale, ports.path()));
    const QList<ScaleOutcome> outcomes =
        EraseAtOnce({ScaleEntry{QStringLiteral("COM3"), 1, QStringLiteral("COM3 (KAV)")},
                     ScaleEntry{QStringLiteral("COM3"), 2, QStringLiteral("COM3 (ДЛН)")}});

    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_TRUE(outcomes[0].reached);
    EXPECT_TRUE(outcomes[1].reached);
    ExpectTurns(scale);
}

// A host name and the address it resolves to are one scale: one worker serves both lines, one
// after the other, as with two spellings of one address.
TEST(ParallelJobs, AHostNameAndItsAddressTakeTurns) {
    const QList<QHostAddress> local = QHostInfo::fromName(QStringLiteral("localhost")).addresses();
    if (!local.contains(QHostAddress(QHostAddress::LocalHost)))
        GTEST_SKIP() << "\"localhost\" does not resolve to 127.0.0.1 here";
    // A port of its own: 127.0.0.1 is every test's.
    constexpr quint16 Port = 15731;
    Scale scale(QStringLiteral("127.0.0.1"));
    // Slow replies: two workers would have both lines' requests under way at once.
    ASSERT_TRUE(scale.Start({QStringLiteral("--port"), QString::number(Port),
                             QStringLiteral("--delay"), QStringLiteral("200")}));
    QTemporaryDir folder;
    RecordingView view;
    JobRun run(folder.path(), RegionalSettings{}, view);
    run.parallel = 8;
    run.scalePort = Port;
    run.plan.eraseKinds = {4, 2};
    run.AddScale(QStringLiteral("localhost"), QStringLiteral("localhost"));
    run.AddScale(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1 (KAV)"));
    EraseJob(run);

    ASSERT_EQ(run.outcomes.size(), 2);
    EXPECT_TRUE(run.outcomes[0].reached);
    EXPECT_TRUE(run.outcomes[1].reached);
    ExpectTurns(scale);
}

// Scales on different ports have lines of their own: their exchanges run at the same time.
TEST(ParallelJobs, ScalesOnDifferentSerialPortsAreServedAtOnce) {
    SKIP_ON_WINDOWS(NotOnWindows::PseudoTerminal);
    QTemporaryDir ports;
    Scale com3(QStringLiteral("127.0.12.21"));
    Scale com4(QStringLiteral("127.0.12.22"));
    const QString com3Link = QDir(ports.path()).filePath(QStringLiteral("com3"));
    const QString com4Link = QDir(ports.path()).filePath(QStringLiteral("com4"));
    // Replies that take 300 ms make each exchange of three requests last over a second.
    const QStringList slow{QStringLiteral("--no-tcp"), QStringLiteral("--delay"),
                           QStringLiteral("300"), QStringLiteral("--serial")};
    ASSERT_TRUE(com3.Start(slow + QStringList{com3Link}));
    ASSERT_TRUE(com4.Start(slow + QStringList{com4Link}));
    LoadPortMap(IniFile::Parse(PortsSection({{3, com3Link}, {4, com4Link}})));
    const QList<ScaleOutcome> outcomes =
        EraseAtOnce({ScaleEntry{QStringLiteral("COM3"), 1, QStringLiteral("COM3 (KAV)")},
                     ScaleEntry{QStringLiteral("COM4"), 1, QStringLiteral("COM4 (KAV)")}});

    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_TRUE(outcomes[0].reached) << outcomes[0].error.Shown().toStdString();
    EXPECT_TRUE(outcomes[1].reached) << outcomes[1].error.Shown().toStdString();
    // One after another, the second scale's first request would come after the first one's
    // last.
    const auto span = [](const Scale& scale) {
        const QList<QByteArray> lines = ReadFile(scale.LogPath()).trimmed().split('\n');
        const auto at = [](const QByteArray& line) {
            return QDateTime::fromString(QString::fromLatin1(line.left(23)),
                                         QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        };
        return std::pair{at(lines.first()), at(lines.last())};
    };
    const auto [com3First, com3Last] = span(com3);
    const auto [com4First, com4Last] = span(com4);
    ASSERT_EQ(com3.Requests().size(), 3);
    ASSERT_EQ(com4.Requests().size(), 3);
    EXPECT_LT(com3First, com4Last) << com3First.toString(Qt::ISODateWithMs).toStdString() << " "
                                   << com4Last.toString(Qt::ISODateWithMs).toStdString();
    EXPECT_LT(com4First, com3Last) << com4First.toString(Qt::ISODateWithMs).toStdString() << " "
                                   << com3Last.toString(Qt::ISODateWithMs).toStdString();
    // Each closed its own port: the process's port is not left holding either.
    EXPECT_FALSE(IsPortOpen());
}
