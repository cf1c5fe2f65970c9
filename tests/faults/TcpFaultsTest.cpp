// Fault matrix over TCP: every job against one simulated scale that misbehaves in one way, in
// process, with zero pauses.
//
// Operations; requests are counted from 1 on the connection, as the simulator counts them:
//   UploadProducts    1 open (128), 2-4 blocks 1-3 of "products.dat" (56 records, 2968 bytes)
//   UploadAdditions   1 open, 2-4 the three records of "products.add"
//   UploadMessages    1 open, 2-4 blocks 1-3 of "text.dat" (3000 bytes)
//   DownloadProducts  1 open, 2-4 blocks 1-3 of file 1 (56 records of 53 bytes)
//   DownloadSales     1 open, 2 the date (130 of file 0), 3-5 blocks 1-3 of file 8 (61 sales)
//   DownloadOther     1 open, 2-4 blocks 1-3 of file 4
//   Erase             1 open, 2-4 one 129 each for kinds 1, 8, 4
//
// Faults, each meeting request k, for k the open command, the first, the middle and the last
// frame of the operation:
//   Silent   --silent-after k-1    no reply from request k on
//   Drop     --drop-after k-1      the scale closes the connection after k-1 replies (0: at once)
//   Garbage  --garbage-after k-1   seeded random bytes from k on, as long as the right reply
//   Refuse   --refuse FILE:n       frame k refused with "C": the uploads' frames and the date
//                                  (not k = open: the scale answers 128 whatever happens)
//   AnswerF  --refuse FILE:n --refuse-code 46   uploads only: frame k answered "F"
//   Misnumber --misnumber-after k-1 downloads only: the reply to block request k names the
//                                  next block, a sound frame that answers another request
//   BadCrc   --bad-crc-after k-1   every reply from k on with a wrong CRC, otherwise right
// and, since they touch every reply, once per operation with k the open command:
//   Split    --split --split-gap g every reply in two pieces g ms apart, for g 50, 300 and 1500:
//                                  the pieces of a frame may come at any time within the reply
//                                  bound, so each reply is whole
//   Delay    --delay 2500          every reply 500 ms after the 2000 ms wait has run out
//   RefuseErase --refuse-erase     erase only: every 129 answered "C"
//
// Expected. "Lost" is the first request left without a reply: k for Silent and Drop, the open
// command for Delay. Nothing is sent after it: a wait that runs out ends the connection, since a
// reply that came late would be taken for the next request's; a closed connection is noticed at
// once. So a run costs one wait of 2000 ms at most (Silent, Delay) and none otherwise. The items
// of the scale after the link ended are "not attempted"; so is an item whose turn came after the
// open command (or the date before the sales) was lost. Whether a connection the scale closed is
// noticed before the next item or at its reply is a race: that item may be either.
//   Uploads: every block must be acknowledged (82 hex). Verdict 0 ("Выгрузка завершена успешно")
//     when all three frames were, 1 when one was refused ("C"), 2 ("Ошибка передачи данных")
//     when one went unanswered, 3 when one was answered with anything else ("F", random
//     bytes); nothing is sent after such a frame, and the bar is hidden when the file failed.
//     The CRC of the replies is not looked at.
//   Downloads: the blocks before the first one without a usable reply arrive (Garbage: a random
//     reply is no block; Misnumber: a block that was not asked for; the reply to the date is
//     not judged); the file is received only when all three did, otherwise it is incomplete
//     ("n of 3 blocks"); the received file holds exactly them, the CSV is made of them and ends
//     with a whole line; "Получение данных завершено" when the file is whole and "Получение
//     данных выполнено не полностью" when it fell short, and no "not found"
//     (the scale never said it lacks the file). Products cut inside a record (1024 or 2048 of
//     2968 bytes) are converted up to the last whole record; sales keep whole sales. Replies
//     with a wrong CRC are kept, but the file is not verified.
//     The matching erase that follows erases the file only when it was received whole and
//     verified; else it is withheld ("kept"): no erase command reaches the scale and its file is
//     unchanged.
//   Erase: the kinds before the lost request are erased (refused, with "C"), the lost one is
//     unanswered, those after it not attempted; "Стирание файлов завершено" only when every
//     kind was erased, "Стирание файлов выполнено не полностью" otherwise.
//
// Two scales (TwoScales): the first fails in each way (k = request 3) through the upload,
// the download and the erase; the second is served in full. Refused TCP connections (--no-tcp)
// are one of those ways: "Ошибка подключения к весам: " and nothing else for that scale.
//
// Time: each run must end within its bound, computed from the waits that run out (2000 ms
// each), the pieces of split replies (their gap each) and the pauses (zero here), plus a margin
// for a loaded machine.

#include "FaultSupport.h"
#include "data/WorkingFiles.h"

using namespace tarvonix;
using namespace tarvonix::test;

namespace {

enum class Fault {
    Silent,
    Drop,
    Garbage,
    Refuse,
    Split,
    Delay,
    Misnumber,
    BadCrc,
    AnswerF,
    RefuseErase
};

const char* FaultName(Fault fault) {
    static const char* const names[] = {"Silent", "Drop",      "Garbage", "Refuse",  "Split",
                                        "Delay",  "Misnumber", "BadCrc",  "AnswerF", "RefuseErase"};
    return names[int(fault)];
}

constexpr int Margin = 1500;
constexpr int SplitGap = 50;
constexpr int Delay = ReplyWaitMs + 500;
const QString Seed = QStringLiteral("7");

struct Case {
    int index;
    Op op;
    Fault fault;
    int k;
};

// A failing case says which it is, not its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << OpName(c.op) << ", " << FaultName(c.fault) << " at frame " << c.k;
}

std::vector<Case> MatrixCases() {
    std::vector<Case> cases;
    const auto add = [&](Op op, Fault fault, int k) {
        cases.push_back({int(cases.size()), op, fault, k});
    };
    for (int o = 0; o <= int(Op::Erase); ++o) {
        const Op op = Op(o);
        const int first = FirstFrameRequest(op);
        for (const Fault fault : {Fault::Silent, Fault::Drop, Fault::Garbage, Fault::BadCrc}) {
            for (const int k : {1, first, first + 1, first + 2})
                add(op, fault, k);
        }
        if (IsUpload(op)) {
            for (const int k : {first, first + 1, first + 2}) {
                add(op, Fault::Refuse, k);
                add(op, Fault::AnswerF, k);
            }
        }
        if (op == Op::Erase)
            add(op, Fault::RefuseErase, 1);
        if (op == Op::DownloadSales)
            add(op, Fault::Refuse, 2);
        if (IsDownload(op)) {
            for (const int k : {first, first + 1, first + 2})
                add(op, Fault::Misnumber, k);
        }
        for (const int gap : {50, 300, 1500})
            add(op, Fault::Split, gap);
        add(op, Fault::Delay, 1);
    }
    return cases;
}

QStringList FaultArguments(Op op, Fault fault, int k) {
    const QString before = QString::number(k - 1);
    switch (fault) {
        case Fault::Silent:
            return {QStringLiteral("--silent-after"), before};
        case Fault::Drop:
            return {QStringLiteral("--drop-after"), before};
        case Fault::Garbage:
            return {QStringLiteral("--garbage-after"), before, QStringLiteral("--seed"), Seed};
        case Fault::Refuse:
        case Fault::AnswerF: {
            if (op == Op::DownloadSales)
                return {QStringLiteral("--refuse"), QStringLiteral("0:1")};
            const int file = op == Op::UploadProducts ? 1 : op == Op::UploadAdditions ? 101 : 5;
            QStringList arguments{QStringLiteral("--refuse"), QStringLiteral("%1:%2").arg(file).arg(
                                                                  k - FirstFrameRequest(op) + 1)};
            if (fault == Fault::AnswerF)
                arguments << QStringLiteral("--refuse-code") << QStringLiteral("46");
            return arguments;
        }
        case Fault::BadCrc:
            return {QStringLiteral("--bad-crc-after"), before};
        case Fault::RefuseErase:
            return {QStringLiteral("--refuse-erase")};
        case Fault::Split:
            return {QStringLiteral("--split"), QStringLiteral("--split-gap"), QString::number(k)};
        case Fault::Delay:
            return {QStringLiteral("--delay"), QString::number(Delay)};
        case Fault::Misnumber:
            return {QStringLiteral("--misnumber-after"), before};
    }
    return {};
}

// The result file's reason code for the item a fault leaves short (an item after the link ended
// is "link-ended" whatever the fault): a wait that ran out, a closed connection, what the reply
// was. Uploads do not look at the CRC; the erase does not judge what answers its command.
QString ReasonCodeOf(Op op, Fault fault) {
    switch (fault) {
        case Fault::Silent:
        case Fault::Delay:
            return QStringLiteral("no-reply");
        case Fault::Drop:
            return QStringLiteral("connection");
        case Fault::Refuse:
            return IsUpload(op) ? QStringLiteral("refused") : QString();
        case Fault::AnswerF:
            return QStringLiteral("wrong-reply");
        case Fault::Garbage:
            return IsUpload(op)     ? QStringLiteral("wrong-reply")
                   : IsDownload(op) ? QStringLiteral("crc")
                                    : QString();
        case Fault::Misnumber:
            return QStringLiteral("other-block");
        case Fault::BadCrc:
            return IsDownload(op) ? QStringLiteral("crc") : QString();
        case Fault::RefuseErase:
            return QStringLiteral("refused");
        case Fault::Split:
            return {};
    }
    return {};
}

// The rules of the table above, for one case.
struct Prediction {
    Expected expected;
    int requests = 0;  // that reach the scale
    int waits = 0;     // reply waits that run out
};

Prediction Predict(Op op, Fault fault, int k) {
    const int total = RequestCount(op);
    const int first = FirstFrameRequest(op);
    int lost = total + 1;
    Prediction p;
    p.requests = total;
    if (fault == Fault::Silent || fault == Fault::Delay) {
        lost = fault == Fault::Delay ? 1 : k;
        p.requests = lost;  // the unanswered one reached the scale
        p.waits = 1;
    } else if (fault == Fault::Drop) {
        lost = k;
        p.requests = k - 1;
    }
    // The first frame whose reply cannot be used.
    int unusable = lost;
    if ((fault == Fault::Garbage || fault == Fault::Misnumber) && IsDownload(op)) {
        unusable = std::max(k, first);
        p.requests = unusable;  // the reception ends there
    }
    // Every uploaded block must be acknowledged: a refusal, an "F" or random bytes end the file.
    if (IsUpload(op) && (fault == Fault::Refuse || fault == Fault::AnswerF)) {
        unusable = k;
        p.requests = k;
    }
    if (IsUpload(op) && fault == Fault::Garbage) {
        unusable = std::max(k, first);
        p.requests = unusable;
    }
    const int usable = std::clamp(unusable - first, 0, Frames);
    if (IsUpload(op)) {
        p.expected.verdict = usable == Frames         ? 0
                             : fault == Fault::Refuse ? 1
                             : lost <= total          ? 2
                                                      : 3;
    }
    p.expected.usable = usable;
    // What the link's end leaves: the items it came before were never attempted. Over the open
    // command (or the date that precedes the sales) nothing of the file was asked. A connection
    // the scale closed right after an answer is found by the next item's request, however soon
    // the close was seen: that item goes unanswered, those after it are not attempted.
    const bool linkEnded = lost <= total;
    const bool beforeTheItem = lost < first;
    if (linkEnded && beforeTheItem)
        p.expected.atLost = FileOutcome::Status::NotAttempted;
    // Replies with a wrong CRC are read as they come, but a file made of them is not verified.
    p.expected.verified = fault != Fault::BadCrc;
    p.expected.refused = fault == Fault::RefuseErase;
    p.expected.reasonCode = ReasonCodeOf(op, fault);
    // Silent, gone or late from the opening command on: nothing ever came back.
    p.expected.neverAnswered = lost == 1;
    return p;
}

class FaultMatrix : public ::testing::TestWithParam<Case> {
protected:
    QTemporaryDir folder;
    RecordingView view;
    JobRun run{folder.path(), RegionalSettings{}, view};
};

}  // namespace

TEST_P(FaultMatrix, EndsInTimeAndSaysWhatHappened) {
    const Case& c = GetParam();
    Scale scale(QStringLiteral("127.0.8.%1").arg(10 + c.index));
    PrepareFiles(c.op, folder.path(), scale);
    ASSERT_TRUE(scale.Start(ScaleFiles() + FaultArguments(c.op, c.fault, c.k)));
    const QByteArray scaleFile = IsDownload(c.op) ? ReadFile(scale.File(ScaleFileOf(c.op))) : "";
    run.AddScale(scale.Address(), Item(scale.Address()));
    const Prediction p = Predict(c.op, c.fault, c.k);

    QElapsedTimer timer;
    timer.start();
    const QByteArray error = RunOp(c.op, run);
    const qint64 elapsed = timer.elapsed();

    // Each wait that runs out costs one bound; each split reply its gap; the pauses are zero.
    const qint64 bound =
        qint64(p.waits) * ReplyWaitMs + (c.fault == Fault::Split ? p.requests * c.k : 0);
    EXPECT_LE(elapsed, bound + Margin);
    ASSERT_EQ(run.outcomes.size(), 1);
    ExpectServed(c.op, run, error, view.steps, run.outcomes[0], p.expected, scaleFile,
                 scale.Address(), NetworkPace);
    EXPECT_EQ(scale.Requests().size(), p.requests);
    if (IsUpload(c.op)) {
        EXPECT_EQ(view.bar.Visible(), p.expected.verdict == 0);
    }
    if (IsDownload(c.op))
        ExpectEraseFollowsDownload(c.op, run, scale, scaleFile);
}

INSTANTIATE_TEST_SUITE_P(Tcp,
                         FaultMatrix,
                         ::testing::ValuesIn(MatrixCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             const Case& c = info.param;
                             return std::string(OpName(c.op)) + "_" + FaultName(c.fault) + "_" +
                                    std::to_string(c.k);
                         });

namespace {

// The first scale of a pair and how it fails; the second is always sound.
struct PairCase {
    const char* name;
    QStringList faults;
    int waitsPerJob;  // reply waits of the first scale that run out, in each of the three jobs
    bool split;
};

const PairCase PairCases[] = {
    {"Silent", {QStringLiteral("--silent-after"), QStringLiteral("2")}, 1, false},
    {"Drop", {QStringLiteral("--drop-after"), QStringLiteral("2")}, 0, false},
    {"Garbage",
     {QStringLiteral("--garbage-after"), QStringLiteral("2"), QStringLiteral("--seed"), Seed},
     0,
     false},
    {"Refuse", {QStringLiteral("--refuse"), QStringLiteral("1:2")}, 0, false},
    {"Split", {QStringLiteral("--split")}, 0, true},
    {"Delay", {QStringLiteral("--delay"), QString::number(Delay)}, 1, false},
    {"RefusesConnections", {QStringLiteral("--no-tcp")}, 0, false},
};

class TwoScales : public ::testing::TestWithParam<int> {};

// The steps from the one that begins with `item`'s connection on.
QList<Step> StepsOf(const QList<Step>& steps, const QString& item) {
    const Step connecting{QStringLiteral("Подключение к весам: ") + item, NetworkPace.connectPause};
    const qsizetype at = steps.indexOf(connecting);
    return at < 0 ? QList<Step>{} : steps.mid(at);
}

}  // namespace

TEST_P(TwoScales, TheSecondIsServedInFull) {
    const PairCase& c = PairCases[GetParam()];
    QTemporaryDir folder;
    RecordingView view;
    JobRun run(folder.path(), RegionalSettings{}, view);
    Scale failing(QStringLiteral("127.0.9.%1").arg(10 + 2 * GetParam()));
    Scale sound(QStringLiteral("127.0.9.%1").arg(11 + 2 * GetParam()));
    for (Scale* scale : {&failing, &sound})
        PrepareFiles(Op::DownloadProducts, folder.path(), *scale);
    const QDir working(folder.path());
    WriteFile(working.filePath(QStringLiteral("products.dat")), UploadProductsFile());
    WriteFile(working.filePath(QStringLiteral("products.add")), UploadAdditionsFile());
    WriteFile(working.filePath(QStringLiteral("text.dat")), UploadMessagesFile());
    ASSERT_TRUE(failing.Start(ScaleFiles() + c.faults));
    ASSERT_TRUE(sound.Start(ScaleFiles()));
    const QByteArray sales = ReadFile(sound.File(QStringLiteral("Transact.dat")));
    const QByteArray logo = ReadFile(sound.File(QStringLiteral("Logo.dat")));
    const QString item = Item(sound.Address());
    run.AddScale(failing.Address(), Item(failing.Address()));
    run.AddScale(sound.Address(), item);
    run.plan.readKinds = {1, 8, 4};
    run.plan.eraseKinds = EraseKinds;

    QElapsedTimer timer;
    timer.start();
    UploadJob(run);
    const QList<Step> upload = StepsOf(view.steps, item);
    // The second scale merged the records into the products it was sent, and keeps the texts.
    const QByteArray products = UploadProductsFile() + UploadAdditionsFile();
    EXPECT_EQ(ReadFile(sound.File(QStringLiteral("Products.dat"))), products);
    EXPECT_EQ(ReadFile(sound.File(QStringLiteral("Text.dat"))), UploadMessagesFile());
    view.steps.clear();
    // A first scale that took only a part of its products holds a file that ends inside a
    // record: read whole, it cannot be converted to its end, and that error ends the job once
    // every scale has been served. The program would end the run there; the erase runs here.
    try {
        DownloadJob(run);
    } catch (const RunError&) {
    }
    const QList<Step> download = StepsOf(view.steps, item);
    view.steps.clear();
    EraseJob(run);
    const QList<Step> erase = StepsOf(view.steps, item);
    const qint64 elapsed = timer.elapsed();

    // Upload: 4 + 3 + 3 requests; download: 128, 3 blocks, the date, 3 blocks, 3 blocks; erase: 4.
    // The first scale must cost no more than its waits that run out: a wait for each of its 25
    // requests would take 50 s. The margin leaves room for a machine under full load (sanitizers,
    // both cores busy), where the 1500 ms of the single runs have been seen to fall short here.
    const int requests = 10 + 11 + 4;
    constexpr int BusyMargin = 15000;
    const qint64 bound =
        3 * c.waitsPerJob * ReplyWaitMs + (c.split ? requests * SplitGap : 0) + BusyMargin;
    EXPECT_LE(elapsed, bound);

    ASSERT_EQ(run.outcomes.size(), 6);
    const bool refusesConnections = c.faults.contains(QStringLiteral("--no-tcp"));
    // A scale whose every reply comes too late never answered: it was not reached either.
    const bool neverAnswers = c.faults.contains(QStringLiteral("--delay"));
    EXPECT_EQ(run.outcomes[0].reached, !refusesConnections && !neverAnswers);
    for (const int first : {0, 2, 4}) {
        EXPECT_EQ(ReasonCode(run.outcomes[first].cause), refusesConnections
                                                             ? QStringLiteral("connection")
                                                         : neverAnswers ? QStringLiteral("no-reply")
                                                                        : QString());
    }
    const ScaleOutcome& uploaded = run.outcomes[1];
    const ScaleOutcome& downloaded = run.outcomes[3];
    const ScaleOutcome& erased = run.outcomes[5];
    EXPECT_EQ(uploaded.item, item);
    EXPECT_EQ(uploaded.uploadVerdict, 0);
    EXPECT_EQ(upload, ExpectedSteps(Op::UploadProducts, item, {}, 0, NetworkPace));
    ASSERT_EQ(downloaded.files.size(), 3);
    EXPECT_EQ(downloaded.files[0].bytes, products.size());
    EXPECT_EQ(downloaded.files[1].bytes, sales.size());
    EXPECT_EQ(downloaded.files[2].bytes, logo.size());
    EXPECT_EQ(download, ExpectedSteps(Op::DownloadOther, item, {}, 1, NetworkPace));
    // The second scale's download is the last: its files are the ones left.
    // The download writes into the uploaded "products.dat": names are compared without case.
    EXPECT_EQ(ReadFile(WorkingFilePath(folder.path(), QStringLiteral("Products.dat"))), products);
    EXPECT_EQ(ReadFile(working.filePath(QStringLiteral("Logo.dat"))), logo);
    EXPECT_EQ(ReadFile(working.filePath(QStringLiteral("Transact") + sound.Address() +
                                        QStringLiteral(".dat"))),
              sales);
    EXPECT_EQ(ReadFile(working.filePath(QStringLiteral("Transact") + sound.Address() +
                                        QStringLiteral(".csv")))
                  .count("\r\n"),
              1 + Sales);
    ASSERT_EQ(erased.files.size(), 3);
    for (const FileOutcome& file : erased.files)
        EXPECT_EQ(file.status, FileOutcome::Status::Erased);
    EXPECT_EQ(erase, ExpectedSteps(Op::Erase, item, {}, 0, NetworkPace));
    for (const char* name : {"Products.dat", "Transact.dat", "Logo.dat"})
        EXPECT_FALSE(QFile::exists(sound.File(QString::fromLatin1(name)))) << name;
}

INSTANTIATE_TEST_SUITE_P(Tcp,
                         TwoScales,
                         ::testing::Range(0, int(std::size(PairCases))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(PairCases[info.param].name);
                         });
