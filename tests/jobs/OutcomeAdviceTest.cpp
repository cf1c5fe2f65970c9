#include <gtest/gtest.h>

#include "jobs/JobRun.h"

using namespace tarvonix;

namespace {

using Cause = FileOutcome::Cause;
using Status = FileOutcome::Status;

ScaleOutcome Reached(ScaleOutcome::Job job, QList<FileOutcome> files) {
    ScaleOutcome outcome = ScaleOutcome::Unserved(job, QStringLiteral("127.0.0.2"), 0);
    outcome.reached = true;
    outcome.uploadVerdict = 0;
    outcome.files = std::move(files);
    return outcome;
}

QString AdviceOf(const ScaleOutcome& outcome) {
    return outcome.Advice().Logged();
}

}  // namespace

// Every shortfall says what to do next, and nothing else does; advice that applies twice is
// given once.
TEST(OutcomeAdvice, EveryShortfallAndOnlyAShortfallSaysWhatToDo) {
    const FileOutcome received(8, Status::Received);
    const FileOutcome cut(8, Status::Incomplete, Cause::NoReply);
    const FileOutcome kept(8, Status::Kept, Cause::IncompleteRead);
    const FileOutcome damaged(1, Status::Incomplete, Cause::Crc);

    EXPECT_TRUE(AdviceOf(Reached(ScaleOutcome::Job::Download, {received})).isEmpty());

    ScaleOutcome silent = ScaleOutcome::Unserved(ScaleOutcome::Job::Erase, {}, 0);
    silent.cause = Cause::NoReply;
    const QString reach = AdviceOf(silent);
    const QString keep = AdviceOf(Reached(ScaleOutcome::Job::Erase, {kept}));
    const QString wrong = AdviceOf(Reached(ScaleOutcome::Job::Download, {damaged}));
    for (const QString& advice : {reach, keep, wrong})
        EXPECT_FALSE(advice.isEmpty());
    // A withheld erase tells that the file stays in the scale, not to check the cable.
    EXPECT_NE(keep, reach);
    EXPECT_NE(wrong, reach);

    // A whole reading kept beside a file held open falls short, and says what to close.
    FileOutcome beside(8, Status::Received, Cause::FileInUse);
    beside.heldName = QStringLiteral("Transact127.0.0.2.csv");
    const ScaleOutcome held = Reached(ScaleOutcome::Job::Download, {beside});
    EXPECT_TRUE(held.Shortfall());
    EXPECT_FALSE(AdviceOf(held).isEmpty());
    EXPECT_NE(AdviceOf(held), reach);
    EXPECT_NE(AdviceOf(held), keep);

    EXPECT_EQ(AdviceOf(Reached(ScaleOutcome::Job::Download, {cut, cut})), reach);
    const QString both = AdviceOf(Reached(ScaleOutcome::Job::Download, {cut, damaged}));
    EXPECT_TRUE(both.contains(reach) && both.contains(wrong)) << both.toStdString();
}
