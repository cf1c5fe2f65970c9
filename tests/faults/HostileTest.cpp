// Devices and inputs that misbehave on purpose, against the program end to end (tarvonix
// --console on a terminal of its own, real pauses). Each row must end within its bound, with its
// exit code, and keep the program's resident size under its limit.
//
//   row                 what misbehaves                         command line        expected
//   SlowPieces          every reply in two pieces 1500 ms       READ 4              0: pieces that
//                       apart                                                       come within the
//                                                                                   2000 ms bound
//                                                                                   make the reply
//   PiecesPastTheBound  the second piece 2500 ms late           READ 8, ERASE 8     1: no reply;
//   the
//                                                                                   sales stay
//   EndlessStream       after 128, a header claiming 65535      READ 8, ERASE 8     1: the link
//   ends
//                       bytes and random bytes without end                          at the buffer
//                                                                                   cap; memory
//                                                                                   flat
//   HugeLine            one products row of 100 MB              WRITE 1             2: "Range check
//                                                                                   error" at 64
//                                                                                   KiB
//   SignalMidDownload   SIGTERM while 50000 sales are read      READ 8, ERASE 8     1: the file
//                                                                                   under way ends
//                                                                                   at the next
//                                                                                   block, what
//                                                                                   came is kept,
//                                                                                   no erase, the
//                                                                                   log says why
//   SecondSignal        SIGTERM, then SIGINT, in that place         READ 8, ERASE 8     killed: no
//   file
//                                                                                   under a final
//                                                                                   name is partial
//   SignalAtThePrompt   SIGTERM while the terminal is asked     READ 8              3: nothing
//                       which scales to serve                                       touched
//
// A flood of discovery answers needs a network of its own: it is
// DiscoveryPass.DevicesThatAnswerWithoutEndCannotHoldThePass.

#include <signal.h>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QThread>
#include <functional>

#include "../app/ProgramSupport.h"

using namespace tarvonix;
using namespace tarvonix::test;

namespace {

constexpr int Margin = 8000;
constexpr long MemoryLimitKb = 64 * 1024;
constexpr int SaleSize = 50;

const QByteArray ProductsHeader =
    "PLU;TYPE;LABEL_NUMBER;BARCODE_NUMBER;BARCODE_PREFIX;PRICE;TARE;CODE;BEST_BEFORE;SHELF_LIFE;"
    "CERTIFICATE;GROUP;CENTERING;NAME;CONTENT;INFO_TYPE;INFO\r\n";

QStringList Words(const char* text) {
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

// Waits until the scale has been asked for `blocks` blocks of its sales file.
bool AwaitBlockRequests(const Scale& scale, int blocks) {
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (scale.Requests().filter(QStringLiteral("F8 55 CE 06 00 85 08")).size() >= blocks)
            return true;
        QThread::msleep(5);
    }
    return false;
}

// Names in the working folder that end partial: temporaries of a run that was killed.
QStringList Temporaries(const ProgramFolder& folder) {
    return QDir(folder.Path()).entryList({QStringLiteral("*.tarvonix-part")}, QDir::Files);
}

struct Row {
    const char* name;
    const char* scaleOptions;
    const char* arguments;  // FOLDER stands for the working folder
    int exitCode;           // -1: ended by a signal
    int boundMs;
    // Prepares the folder; may be empty.
    std::function<void(ProgramFolder&, Scale&)> prepare;
    // Runs while the program runs; may be empty.
    std::function<void(TerminalRun&, Scale&)> during;
    // Checks what the run left; `sales` is what the scale held before.
    std::function<void(const ProgramFolder&, Scale&, const TerminalRun&, const QByteArray& sales)>
        check;
};

// The outcome of the first file the run's download received, as its result file gives it.
QString FirstOutcome(const ProgramFolder& folder) {
    return ReportedJob(CheckedReport(folder.File(QStringLiteral("report.json"))), 0, "download")
        .value(QStringLiteral("files"))
        .toArray()
        .at(0)
        .toObject()
        .value(QStringLiteral("outcome"))
        .toString();
}

void ListOneScale(ProgramFolder& folder, Scale& scale) {
    folder.Write(QStringLiteral("Scales.txt"), scale.Address().toLatin1() + "\r\n");
}

void SalesKept(const ProgramFolder&, Scale& scale, const TerminalRun&, const QByteArray& sales) {
    EXPECT_EQ(ReadFile(scale.File(QStringLiteral("Transact.dat"))), sales);
    for (const QString& request : scale.Requests())
        EXPECT_FALSE(request.startsWith(QStringLiteral("F8 55 CE 05 00 81")));
}

// A second signal follows the first at once, and is another one: two of the same kind that are
// pending together are delivered once. The first stop ends the reception within a block, so a
// second that came later might find the run past the file.
void SignalAfterTenBlocks(TerminalRun& run, Scale& scale, int signals) {
    ASSERT_TRUE(AwaitBlockRequests(scale, 10));
    ::kill(pid_t(run.Pid()), SIGTERM);
    if (signals > 1)
        ::kill(pid_t(run.Pid()), SIGINT);
}

const Row Rows[] = {
    {"SlowPieces",
     "--split --split-gap 1500",
     "READ 4 0",
     0,
     // 128 and three blocks, each reply 1500 ms in coming; 100 + 100 + 1000 of pauses.
     4 * 1500 + 1200,
     [](ProgramFolder& folder, Scale& scale) {
         ListOneScale(folder, scale);
         WriteFile(scale.File(QStringLiteral("Logo.dat")), QByteArray(3000, 'l'));
     },
     {},
     [](const ProgramFolder& folder, Scale&, const TerminalRun&, const QByteArray&) {
         EXPECT_EQ(folder.Read(QStringLiteral("Logo.dat")), QByteArray(3000, 'l'));
         EXPECT_EQ(FirstOutcome(folder), QStringLiteral("received"));
     }},
    {"PiecesPastTheBound",
     "--split --split-gap 2500 --sales 100",
     "READ 8 0 ERASE 8 0",
     1,
     // Each job: 100, the 2000 ms wait for 128, 100, then 1000; nothing waits after the wait.
     2 * (100 + 2000 + 100 + 1000),
     ListOneScale,
     {},
     SalesKept},
    {"EndlessStream",
     "--stream-after 1 --sales 100",
     "READ 8 0 ERASE 8 0",
     1,
     2 * (100 + 100 + 1000),
     ListOneScale,
     {},
     [](const ProgramFolder& folder,
        Scale& scale,
        const TerminalRun& run,
        const QByteArray& sales) {
         SalesKept(folder, scale, run, sales);
         EXPECT_EQ(FirstOutcome(folder), QStringLiteral("incomplete"));
     }},
    {"HugeLine",
     "",
     "WRITE 1 FOLDER/huge.csv",
     2,
     10000,
     [](ProgramFolder& folder, Scale& scale) {
         ListOneScale(folder, scale);
         QFile csv(folder.File(QStringLiteral("huge.csv")));
         ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
         csv.write(ProductsHeader);
         const QByteArray chunk(1 << 20, 'x');
         for (int i = 0; i < 100; ++i)
             csv.write(chunk);
         csv.write(";0;1;2;22;1;0;0;0;0;;3;0;n;;0;\r\n");
     },
     {},
     [](const ProgramFolder& folder, Scale& scale, const TerminalRun& run, const QByteArray&) {
         EXPECT_TRUE(run.Output().contains(QStringLiteral("Range check error")))
             << run.Output().toStdString();
         EXPECT_FALSE(QFile::exists(scale.File(QStringLiteral("Products.dat"))));
         EXPECT_TRUE(scale.Requests().isEmpty());
         EXPECT_TRUE(Temporaries(folder).isEmpty());
     }},
    // 50,000 sales are 2442 blocks, about 50 s at 20 ms each: a stop must not wait for them.
    {"SignalMidDownload", "--sales 50000 --delay 20", "READ 8 0 ERASE 8 0", 1,
     // Ten blocks, the block under way, then the pauses.
     11 * 20 + 2 * 1200, ListOneScale,
     [](TerminalRun& run, Scale& scale) { SignalAfterTenBlocks(run, scale, 1); },
     [](const ProgramFolder& folder,
        Scale& scale,
        const TerminalRun& run,
        const QByteArray& sales) {
         SalesKept(folder, scale, run, sales);
         // The reception stopped between blocks: what came is kept, in whole blocks, and
         // converted into whole rows, under the name of a part.
         const QString name = QStringLiteral("Incomplete-Transact") + scale.Address();
         const QByteArray kept = folder.Read(name + QStringLiteral(".dat"));
         EXPECT_GE(kept.size(), 10 * 1024);
         EXPECT_LT(kept.size(), sales.size());
         EXPECT_EQ(kept.size() % 1024, 0);
         EXPECT_TRUE(sales.startsWith(kept));
         EXPECT_EQ(folder.Read(name + QStringLiteral(".csv")).count("\r\n"),
                   1 + kept.size() / SaleSize);
         // Said at once, with how to end it at once.
         EXPECT_TRUE(run.Output().contains(QStringLiteral("A second signal ends the program")))
             << run.Output().toStdString();
         const QStringList log = folder.LogLines(QStringLiteral("Tv.log"));
         ASSERT_FALSE(log.isEmpty());
         EXPECT_EQ(log.last(), QStringLiteral("Stopped By SIGTERM"));
         EXPECT_TRUE(log.contains(QStringLiteral("Find Scales Completed")));
         EXPECT_TRUE(Temporaries(folder).isEmpty());
     }},
    {"SecondSignal", "--sales 5000 --delay 20", "READ 8 0 ERASE 8 0", -1, 3000, ListOneScale,
     [](TerminalRun& run, Scale& scale) { SignalAfterTenBlocks(run, scale, 2); },
     [](const ProgramFolder& folder,
        Scale& scale,
        const TerminalRun& run,
        const QByteArray& sales) {
         EXPECT_TRUE(run.Signalled());
         SalesKept(folder, scale, run, sales);
         // Under its final name a file is whole or absent.
         for (const QString& name : {QStringLiteral("Transact") + scale.Address(),
                                     QStringLiteral("Incomplete-Transact") + scale.Address()})
             EXPECT_FALSE(QFile::exists(folder.File(name + QStringLiteral(".csv"))));
         EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("Transact.dat"))));
     }},
    {"SignalAtThePrompt", "--sales 3", "READ 8 0", 3, 3000,
     [](ProgramFolder& folder, Scale& scale) {
         // Two entries and Autoload 1: the terminal is asked.
         folder.Write(QStringLiteral("Scales.txt"),
                      scale.Address().toLatin1() + "\r\n" + scale.Address().toLatin1() + "\r\n");
     },
     [](TerminalRun& run, Scale&) {
         ASSERT_TRUE(run.AwaitOutput(QStringLiteral("Scales to serve")));
         ::kill(pid_t(run.Pid()), SIGTERM);
     },
     [](const ProgramFolder& folder,
        Scale& scale,
        const TerminalRun& run,
        const QByteArray& sales) {
         SalesKept(folder, scale, run, sales);
         EXPECT_TRUE(scale.Requests().isEmpty());
         EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("log.dat"))));
     }},
};

class Hostile : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(Hostile, EndsInTimeWithinItsMemory) {
    const Row& row = Rows[GetParam()];
    Scale scale(QStringLiteral("127.0.10.%1").arg(10 + GetParam()));
    ASSERT_TRUE(scale.Start(Words(row.scaleOptions)));
    const QByteArray sales = ReadFile(scale.File(QStringLiteral("Transact.dat")));
    ProgramFolder folder;
    folder.WriteSettings("[Global]\r\nAutoload=1");
    row.prepare(folder, scale);
    // The result file goes into the working folder, which the run cleans of working files only.
    QStringList arguments =
        QStringList{QStringLiteral("--report"), folder.File(QStringLiteral("report.json"))} +
        Words(row.arguments);
    arguments.replaceInStrings(QStringLiteral("FOLDER"), folder.Path());

    QElapsedTimer timer;
    timer.start();
    TerminalRun run;
    ASSERT_TRUE(run.Start(folder, arguments));
    if (row.during)
        row.during(run, scale);
    const int exitCode = run.Wait();
    const qint64 elapsed = timer.elapsed();

    EXPECT_EQ(exitCode, row.exitCode) << run.Output().toStdString();
    EXPECT_LE(elapsed, row.boundMs + Margin);
    EXPECT_LT(run.MaxResidentKb(), MemoryLimitKb);
    row.check(folder, scale, run, sales);
}

INSTANTIATE_TEST_SUITE_P(Program,
                         Hostile,
                         ::testing::Range(0, int(std::size(Rows))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(Rows[info.param].name);
                         });
