// When a file read out of a scale counts as received: scripted replies, no socket.

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include "JobSupport.h"
#include "jobs/Receive.h"
#include "protocol/ScaleFrame.h"
#include "support/ScriptedLink.h"

using namespace tarvonix;
using namespace tarvonix::test;

namespace {

constexpr int File = 4;  // "Logo.dat"

// The reply to 133: file, block count, block number, data count, data.
QByteArray Block(int count, int block, const QByteArray& data, int file = File) {
    QByteArray parameters;
    parameters.append(char(file));
    parameters.append(char(count & 0xFF)).append(char(count >> 8));
    parameters.append(char(block & 0xFF)).append(char(block >> 8));
    parameters.append(char(data.size() & 0xFF)).append(char(data.size() >> 8));
    return BuildFrame(0x85, parameters + data);
}

const QByteArray NoSuchBlock = BuildFrame(0x46, QByteArray(1, char(File)));
// Sound "F" replies that do not name the file asked for: meant for another request.
const QByteArray NoSuchOtherFile = BuildFrame(0x46, QByteArray(1, char(File + 4)));
const QByteArray NoSuchAnyFile = BuildFrame(0x46, {});
const QByteArray OpenReply = BuildFrame(0x80, {});

// The same frame with its CRC spoilt: what line noise or another firmware may send.
QByteArray BadCrc(QByteArray frame) {
    frame[frame.size() - 1] = char(~frame[frame.size() - 1]);
    return frame;
}

struct Case {
    const char* name;
    QList<QByteArray> replies;  // one per request; missing ones are never answered
    FileOutcome::Status status;
    int blocks;
    int blockCount;
    QByteArray saved;
    int unsound = 0;  // replies that are no sound frame
};

// A failing case says which it is, not its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const QByteArray A("aaaa"), B("bbbb"), C("cc");

const Case Cases[] = {
    {"Whole",
     {Block(3, 1, A), Block(3, 2, B), Block(3, 3, C)},
     FileOutcome::Status::Received,
     3,
     3,
     A + B + C},
    {"NoSuchFile", {NoSuchBlock}, FileOutcome::Status::Absent, 0, -1, ""},
    // A count of 0: the file ends where the scale answers "F".
    {"UnknownLengthEndsAtF",
     {Block(0, 1, A), Block(0, 2, B), NoSuchBlock},
     FileOutcome::Status::Received,
     2,
     0,
     A + B},
    {"FBeforeTheLastBlock",
     {Block(3, 1, A), NoSuchBlock},
     FileOutcome::Status::Incomplete,
     1,
     3,
     A},
    {"NoReply", {Block(3, 1, A)}, FileOutcome::Status::Incomplete, 1, 3, A},
    {"NoReplyAtAll", {}, FileOutcome::Status::Incomplete, 0, -1, ""},
    {"AnotherBlock", {Block(3, 1, A), Block(3, 3, C)}, FileOutcome::Status::Incomplete, 1, 3, A},
    {"AnotherFile", {Block(3, 1, A), Block(3, 2, B, 8)}, FileOutcome::Status::Incomplete, 1, 3, A},
    {"AnotherCommand", {Block(3, 1, A), OpenReply}, FileOutcome::Status::Incomplete, 1, 3, A},
    {"CountChanged", {Block(3, 1, A), Block(4, 2, B)}, FileOutcome::Status::Incomplete, 1, 3, A},
    {"EmptyBlockInTheMiddle",
     {Block(3, 1, A), Block(3, 2, ""), Block(3, 3, C)},
     FileOutcome::Status::Incomplete,
     1,
     3,
     A},
    // A frame still short when the wait ends is no reply at all.
    {"DataRunsPastTheFrame",
     {Block(3, 1, A), Block(3, 2, B).left(15)},
     FileOutcome::Status::Incomplete,
     1,
     3,
     A},
    // An "F" proves that the scale has no such file only in a sound frame.
    {"BrokenNoSuchFile", {BadCrc(NoSuchBlock)}, FileOutcome::Status::Incomplete, 0, -1, "", 1},
    {"NoiseWithFAtOffsetFive",
     {QByteArray::fromHex("0000000000460000")},
     FileOutcome::Status::Incomplete,
     0,
     -1,
     "",
     1},
    {"UnknownLengthEndsAtBrokenF",
     {Block(0, 1, A), Block(0, 2, B), BadCrc(NoSuchBlock)},
     FileOutcome::Status::Incomplete,
     2,
     0,
     A + B,
     1},
    // Only an "F" that names the file asked for ends it: another file's says nothing of it.
    {"FForAnotherFile", {NoSuchOtherFile}, FileOutcome::Status::Incomplete, 0, -1, ""},
    {"FForNoFile", {NoSuchAnyFile}, FileOutcome::Status::Incomplete, 0, -1, ""},
    {"UnknownLengthEndsAtFForAnotherFile",
     {Block(0, 1, A), Block(0, 2, B), NoSuchOtherFile},
     FileOutcome::Status::Incomplete,
     2,
     0,
     A + B},
    // A block whose CRC is wrong is kept, but the file is not verified.
    {"BlockWithBadCrc",
     {Block(3, 1, A), BadCrc(Block(3, 2, B)), Block(3, 3, C)},
     FileOutcome::Status::Received,
     3,
     3,
     A + B + C,
     1},
};

class Reception : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(Reception, CountsAsReceivedOnlyWhenEveryBlockArrived) {
    const Case& c = GetParam();
    QTemporaryDir folder;
    RecordingView view;
    JobRun run(folder.path(), RegionalSettings{}, view);
    ScriptedLink link;
    for (const QByteArray& reply : c.replies)
        link.replies.append(QList<QByteArray>{reply});

    const FileOutcome file = ReceiveFile(run, link, File, 50);

    EXPECT_EQ(file.status, c.status);
    EXPECT_EQ(file.blocks, c.blocks);
    EXPECT_EQ(file.blockCount, c.blockCount);
    EXPECT_EQ(file.bytes, c.saved.size());
    EXPECT_EQ(file.Saved(), c.status != FileOutcome::Status::Incomplete);
    EXPECT_EQ(file.unsoundReplies, c.unsound);
    EXPECT_EQ(file.verified, c.status != FileOutcome::Status::Incomplete && c.unsound == 0);
    // What arrived is kept, block after block, and nothing else: a whole file (or the empty one
    // of a file the scale does not have) under its name, a part under a name of its own, and
    // nothing when nothing came.
    const bool whole = c.status != FileOutcome::Status::Incomplete;
    const QString name = whole               ? QStringLiteral("Logo.dat")
                         : c.saved.isEmpty() ? QString()
                                             : QStringLiteral("Incomplete-Logo.dat");
    EXPECT_EQ(file.savedName, name);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              name.isEmpty() ? QStringList{} : QStringList{name});
    if (!name.isEmpty()) {
        EXPECT_EQ(ReadFile(QDir(folder.path()).filePath(name)), c.saved);
    }
}

INSTANTIATE_TEST_SUITE_P(Replies,
                         Reception,
                         ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// A stop takes effect between blocks: what came stays, as an incomplete file.
TEST(Reception, StopsBetweenBlocks) {
    QTemporaryDir folder;
    RecordingView view;
    JobRun run(folder.path(), RegionalSettings{}, view);
    ScriptedLink link;
    link.replies = {{Block(3, 1, A)}, {Block(3, 2, B)}, {Block(3, 3, C)}};
    view.stop = true;

    const FileOutcome file = ReceiveFile(run, link, File, 50);

    EXPECT_EQ(file.status, FileOutcome::Status::Incomplete);
    EXPECT_EQ(file.blocks, 1);
    EXPECT_EQ(link.written.size(), 1);
    EXPECT_EQ(ReadFile(QDir(folder.path()).filePath(QStringLiteral("Incomplete-Logo.dat"))), A);
}

// A scale's whole reading is its own copy and the shared name's; a part is only its own, and
// the shared name keeps the earlier scale's whole one.
TEST(Reception, EachScaleKeepsItsReadingUnderItsOwnName) {
    QTemporaryDir folder;
    const QDir dir(folder.path());
    RecordingView view;
    JobRun run(folder.path(), RegionalSettings{}, view);
    ScriptedLink link;
    link.replies = {{Block(2, 1, A)}, {Block(2, 2, B)}, {Block(2, 1, C)}};

    const FileOutcome first = ReceiveFile(run, link, File, 50, QStringLiteral("127.0.0.2"));
    const FileOutcome second = ReceiveFile(run, link, File, 50, QStringLiteral("127.0.0.3"));

    EXPECT_EQ(first.status, FileOutcome::Status::Received);
    EXPECT_EQ(first.savedName, QStringLiteral("Logo127.0.0.2.dat"));
    EXPECT_EQ(first.sharedName, QStringLiteral("Logo.dat"));
    EXPECT_EQ(second.status, FileOutcome::Status::Incomplete);
    EXPECT_EQ(second.savedName, QStringLiteral("Incomplete-Logo127.0.0.3.dat"));
    EXPECT_TRUE(second.sharedName.isEmpty());
    EXPECT_EQ(ReadFile(dir.filePath(first.savedName)), A + B);
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("Logo.dat"))), A + B);
    EXPECT_EQ(ReadFile(dir.filePath(second.savedName)), C);
    EXPECT_EQ(dir.entryList(QDir::Files).size(), 3);
}
