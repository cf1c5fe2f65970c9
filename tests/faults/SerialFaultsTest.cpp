// Faults on a serial line: each kind once, in process, with zero pauses, against a simulated
// scale on a pseudo-terminal that "COM3" opens.
//
// A serial line cannot be closed by the scale and its reads end on their own time-outs, so the
// costs differ from TCP: a read that gets nothing lasts 1000 ms; an answered one ends 100 ms
// after the last byte; the reception waits 4000 ms for a block (plus the read under way when
// that passes); a products frame without a usable reply is sent four times.
//
//   case     operation         fault (k as in the TCP matrix)   expected
//   Silent   UploadProducts    --silent-after 1 (first block)   block 1 sent 4 times, verdict 2
//   Drop     DownloadProducts  --drop-after 2 (middle block)    the line keeps quiet: block 1
//                                                               (1024 bytes) arrived, "не
//                                                               полностью"
//   Refuse   UploadAdditions   --refuse 101:2 (middle record)   no repeat, nothing after: verdict 1
//   Split    Erase             --split                          pieces 50 ms apart are one reply:
//                                                               all three kinds erased
//   Garbage  DownloadSales     --garbage-after 4 (last block)   blocks 1-2 (2048 bytes, 40 whole
//                                                               sales), the date unjudged
//   Delay    DownloadOther     --delay 4500 (beyond 4000 ms)    the late reply to 128 is taken
//                                                               for block 1's and is no block:
//                                                               nothing arrived, "не найден"
//
// Each download is incomplete, so the matching erase that follows is withheld: the scale keeps
// its file.

#include "FaultSupport.h"
#include "data/IniFile.h"
#include "link/SerialPort.h"
#include "support/Platform.h"

using namespace tarvonix;
using namespace tarvonix::test;

namespace {

constexpr int Margin = 1500;
constexpr int QuietGap = 100;    // an answered read ends this long after its last byte
constexpr int EmptyRead = 1000;  // a read that gets nothing
constexpr int SplitGap = 50;

struct SerialCase {
    const char* name;
    Op op;
    QStringList faults;
    Expected expected;
    int requests;  // that reach the scale
    int bound;     // ms, from the reads above
};

const SerialCase Cases[] = {
    {"Silent",
     Op::UploadProducts,
     {QStringLiteral("--silent-after"), QStringLiteral("1")},
     {2, 0, QStringLiteral("no-reply")},
     1 + 4,
     QuietGap + 4 * EmptyRead},
    {"Drop",
     Op::DownloadProducts,
     {QStringLiteral("--drop-after"), QStringLiteral("2")},
     // A serial line cannot tell a scale that went away from one that does not answer.
     {0, 1, QStringLiteral("no-reply")},
     3,
     2 * QuietGap + SerialPace.receiveWaitMs + EmptyRead},
    {"Refuse",
     Op::UploadAdditions,
     {QStringLiteral("--refuse"), QStringLiteral("101:2")},
     {1, 0, QStringLiteral("refused")},
     3,
     3 * QuietGap},
    {"Split",
     Op::Erase,
     {QStringLiteral("--split")},
     {0, 3, QString()},
     4,
     4 * (SplitGap + QuietGap)},
    {"Garbage",
     Op::DownloadSales,
     {QStringLiteral("--garbage-after"), QStringLiteral("4"), QStringLiteral("--seed"),
      QStringLiteral("7")},
     {0, 2, QStringLiteral("crc")},
     5,
     5 * QuietGap},
    {"Delay",
     Op::DownloadOther,
     {QStringLiteral("--delay"), QStringLiteral("4500")},
     {0, 0},
     2,
     EmptyRead + SerialPace.receiveWaitMs + EmptyRead},
};

class SerialFaults : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { SKIP_ON_WINDOWS(NotOnWindows::PseudoTerminal); }
    void TearDown() override { ClosePort(); }

    bool StartScale(const QStringList& extra = {}) {
        return StartSerialScale(scale, ports.path(), extra);
    }

    QTemporaryDir ports;
    Scale scale{QStringLiteral("127.0.9.%1").arg(200 + GetParam())};
    QTemporaryDir folder;
    RecordingView view;
    JobRun run{folder.path(), RegionalSettings{}, view};
};

}  // namespace

TEST_P(SerialFaults, EndsInTimeAndSaysWhatHappened) {
    const SerialCase& c = Cases[GetParam()];
    const QString item = QStringLiteral("COM3 (KAV)");
    PrepareFiles(c.op, folder.path(), scale);
    ASSERT_TRUE(StartScale(ScaleFiles() + c.faults));
    const QByteArray scaleFile = IsDownload(c.op) ? ReadFile(scale.File(ScaleFileOf(c.op))) : "";
    run.AddScale(QStringLiteral("COM3"), item);

    QElapsedTimer timer;
    timer.start();
    const QByteArray error = RunOp(c.op, run);
    EXPECT_LE(timer.elapsed(), c.bound + Margin);

    ASSERT_EQ(run.outcomes.size(), 1);
    // A serial scale's sales files are named after its whole item.
    ExpectServed(c.op, run, error, view.steps, run.outcomes[0], c.expected, scaleFile, item,
                 SerialPace);
    EXPECT_EQ(scale.Requests().size(), c.requests);
    if (IsDownload(c.op))
        ExpectEraseFollowsDownload(c.op, run, scale, scaleFile);
}

INSTANTIATE_TEST_SUITE_P(Serial,
                         SerialFaults,
                         ::testing::Range(0, int(std::size(Cases))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(Cases[info.param].name);
                         });
