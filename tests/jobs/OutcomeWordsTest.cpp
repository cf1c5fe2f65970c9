#include <gtest/gtest.h>

#include <QRegularExpression>

#include "jobs/JobRun.h"

using namespace tarvonix;

namespace {

using Status = FileOutcome::Status;

// Every kind a job can name: the scale's files and the products added record by record.
const QList<int> Kinds = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 101};

// A title with its number taken out: what is left names the kind.
QString Name(const QString& title, int kind) {
    return QString(title).replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(kind)),
                                  QStringLiteral("#"));
}

}  // namespace

// Each kind has a name of its own on the screen, with its number beside it; the kinds that hand
// out the same file (9 and 1, 11 and 8) share it. The logs keep one form, the number alone.
TEST(OutcomeWords, EachKindIsShownByItsNameAndItsNumber) {
    QStringList names;
    for (const int kind : Kinds) {
        const Wording title = FileTitle(kind);
        EXPECT_TRUE(title.Shown().contains(QString::number(kind))) << kind;
        EXPECT_NE(title.Shown(), title.Logged()) << kind;
        EXPECT_EQ(Name(title.Logged(), kind), Name(FileTitle(1).Logged(), 1)) << kind;
        names << Name(title.Shown(), kind);
    }
    EXPECT_EQ(names[8], names[0]);
    EXPECT_EQ(names[10], names[7]);
    QStringList distinct = names;
    distinct.removeDuplicates();
    EXPECT_EQ(distinct.size(), Kinds.size() - 2) << names.join(QStringLiteral(" | ")).toStdString();
    // A kind no job names still says its number, in a form of its own.
    const Wording unknown = FileTitle(12);
    EXPECT_TRUE(unknown.Shown().contains(QStringLiteral("12")));
    EXPECT_FALSE(names.contains(Name(unknown.Shown(), 12)));
}

// Whatever came of a file, its line begins with the kind's title: the name on the screen, the
// number in the log.
TEST(OutcomeWords, EveryOutcomeLineBeginsWithItsKind) {
    for (const Status status :
         {Status::Received, Status::Incomplete, Status::Absent, Status::Skipped, Status::Erased,
          Status::Unanswered, Status::Kept, Status::Sent, Status::Failed, Status::Refused,
          Status::NotAttempted}) {
        FileOutcome file(4, status);
        file.error = Wording(QStringLiteral("why"));
        const Wording line = file.Words();
        EXPECT_TRUE(line.Shown().startsWith(FileTitle(4).Shown())) << int(status);
        EXPECT_TRUE(line.Logged().startsWith(FileTitle(4).Logged())) << int(status);
    }
    // A job's line names each of its files once.
    ScaleOutcome outcome = ScaleOutcome::Unserved(ScaleOutcome::Job::Download, {}, 0);
    outcome.reached = true;
    outcome.files = {FileOutcome(1, Status::Received), FileOutcome(8, Status::Received)};
    const Wording line = outcome.Words();
    for (const int kind : {1, 8}) {
        EXPECT_EQ(line.Shown().count(FileTitle(kind).Shown()), 1) << kind;
        EXPECT_EQ(line.Logged().count(FileTitle(kind).Logged()), 1) << kind;
    }
}

// Scripts read the codes of the result file: each cause keeps its own, and is told in words.
TEST(OutcomeWords, EachCauseHasItsCodeAndItsWords) {
    using Cause = FileOutcome::Cause;
    const struct {
        Cause cause;
        const char* code;
    } cases[] = {
        {Cause::NoReply, "no-reply"},
        {Cause::LinkEnded, "link-ended"},
        {Cause::Connection, "connection"},
        {Cause::Port, "port"},
        {Cause::Refused, "refused"},
        {Cause::Crc, "crc"},
        {Cause::OtherBlock, "other-block"},
        {Cause::WrongReply, "wrong-reply"},
        {Cause::CountChanged, "count-changed"},
        {Cause::EmptyBlock, "empty-block"},
        {Cause::EndedEarly, "ended-early"},
        {Cause::NoEnd, "no-end"},
        {Cause::Stopped, "stopped"},
        {Cause::Disk, "disk"},
        {Cause::Conversion, "conversion"},
        {Cause::Unsendable, "unsendable"},
        {Cause::NoSuchKind, "no-such-kind"},
        {Cause::NotSaved, "not-saved"},
        {Cause::IncompleteRead, "incomplete-read"},
        {Cause::CopyChanged, "copy-changed"},
        {Cause::FileInUse, "file-in-use"},
    };
    QStringList words;
    for (const auto& c : cases) {
        EXPECT_EQ(ReasonCode(c.cause), QLatin1String(c.code));
        words << CauseWords(c.cause).Logged();
    }
    words.removeDuplicates();
    EXPECT_EQ(words.size(), std::size(cases));
    EXPECT_FALSE(words.contains(QString()));
    EXPECT_TRUE(ReasonCode(Cause::None).isEmpty());
    EXPECT_TRUE(CauseWords(Cause::None).isEmpty());
    EXPECT_EQ(LinkEndedReason().Logged(), CauseWords(Cause::LinkEnded).Logged());
}
