#pragma once

// What the fault tests share: the seven operations, the files they move, how to run one and
// what a run that met a fault must leave behind.

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "../jobs/JobSupport.h"
#include "app/run/RunReport.h"
#include "data/RunError.h"
#include "data/WorkingFiles.h"
#include "jobs/Receive.h"
#include "jobs/ScaleSession.h"
#include "jobs/Transmit.h"
#include "protocol/ScaleExchange.h"
#include "support/Products.h"

namespace tarvonix::test {

using Step = RecordingView::Step;

enum class Op {
    UploadProducts,
    UploadAdditions,
    UploadMessages,
    DownloadProducts,
    DownloadSales,
    DownloadOther,
    Erase
};

inline const char* OpName(Op op) {
    static const char* const names[] = {
        "UploadProducts", "UploadAdditions", "UploadMessages", "DownloadProducts",
        "DownloadSales",  "DownloadOther",   "Erase"};
    return names[int(op)];
}

inline bool IsUpload(Op op) {
    return op <= Op::UploadMessages;
}
inline bool IsDownload(Op op) {
    return op >= Op::DownloadProducts && op <= Op::DownloadOther;
}

// Every operation moves three frames after the open command; the sales are preceded by the date.
inline constexpr int Frames = 3;
inline int FirstFrameRequest(Op op) {
    return op == Op::DownloadSales ? 3 : 2;
}
inline int RequestCount(Op op) {
    return FirstFrameRequest(op) + Frames - 1;
}

inline constexpr int BlockSize = 1024;
inline constexpr int SaleSize = 50;
inline constexpr int Sales = 61;  // 3050 bytes: three blocks, the cuts inside sales
inline const QList<int> EraseKinds{1, 8, 4};

inline QByteArray Pattern(int size, char seed) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 23);
    return bytes;
}

// Records of 53 bytes that the export reads as plain products, PLUs from `first` on.
inline QByteArray Products(quint32 first, int count) {
    QByteArray file;
    for (quint32 plu = first; plu < first + quint32(count); ++plu) {
        QByteArray record = ProductRecord(plu, QByteArray(47, '\0'));
        record.replace(35, 4, "    ");
        record.replace(43, 9, QByteArray::fromHex("00000D00000D00000D"));
        file += record;
    }
    return file;
}

// What a scale holds: 2968 bytes, three blocks, cut inside records.
inline QByteArray ScaleProducts() {
    return Products(1, 56);
}

// What goes up: files of three blocks and three records.
inline QByteArray UploadProductsFile() {
    return Products(101, 56);
}
inline QByteArray UploadAdditionsFile() {
    return Products(9001, 3);
}
inline QByteArray UploadMessagesFile() {
    return Pattern(3000, 'm');
}

inline QString Item(const QString& address) {
    return address + QStringLiteral(" (KAV)");
}

// Puts the files an operation needs into the working folder, and into the scale's folder the
// files every scale holds (its sales come from --sales).
inline void PrepareFiles(Op op, const QString& working, Scale& scale) {
    const QDir dir(working);
    if (op == Op::UploadProducts)
        WriteFile(dir.filePath(QStringLiteral("products.dat")), UploadProductsFile());
    if (op == Op::UploadAdditions)
        WriteFile(dir.filePath(QStringLiteral("products.add")), UploadAdditionsFile());
    if (op == Op::UploadMessages)
        WriteFile(dir.filePath(QStringLiteral("text.dat")), UploadMessagesFile());
    WriteFile(scale.File(QStringLiteral("Products.dat")), ScaleProducts());
    WriteFile(scale.File(QStringLiteral("Logo.dat")), Pattern(3000, 'l'));
}

inline QStringList ScaleFiles() {
    return {QStringLiteral("--sales"), QString::number(Sales)};
}

inline int DownloadKind(Op op) {
    return op == Op::DownloadProducts ? 1 : op == Op::DownloadSales ? 8 : 4;
}

// The scale's file that a download reads.
inline QString ScaleFileOf(Op op) {
    return op == Op::DownloadProducts ? QStringLiteral("Products.dat")
           : op == Op::DownloadSales  ? QStringLiteral("Transact.dat")
                                      : QStringLiteral("Logo.dat");
}

// Runs the operation's job; returns the error that ended it, if any.
inline QByteArray RunOp(Op op, JobRun& run) {
    try {
        if (IsUpload(op)) {
            UploadJob(run);
        } else if (IsDownload(op)) {
            // The matching erase follows (ExpectEraseFollowsDownload), as a command line with READ
            // and ERASE of the kind plans it from the start.
            run.plan.readKinds = {DownloadKind(op)};
            run.plan.eraseKinds = {DownloadKind(op)};
            DownloadJob(run);
        } else {
            run.plan.eraseKinds = EraseKinds;
            EraseJob(run);
        }
    } catch (const RunError& error) {
        return error.bytes();
    }
    return {};
}

// What a run of one operation on one scale should come to.
struct Expected {
    Expected(int verdictOf = 0, int usableOf = 0, std::optional<QString> reasonCodeOf = {})
        : verdict(verdictOf), usable(usableOf), reasonCode(std::move(reasonCodeOf)) {}

    int verdict = 0;  // uploads: 0 done, 1 refused, 2 no usable reply, 3 not acknowledged
    int usable = 0;   // downloads: blocks received; erase: kinds whose 129 was answered
    // Downloads: the state of a file short of its blocks; erase: of the kind whose 129 got no
    // reply. The items after a link that ended are not attempted.
    std::optional<FileOutcome::Status> atLost;
    bool verified = true;  // downloads: every reply a sound frame
    bool refused = false;  // erase: the scale answered each 129 with "C"
    // The scale answered nothing at all: not reached, and the job and every item not attempted
    // carry `reasonCode`.
    bool neverAnswered = false;
    // The result file's reason code of the item that fell short (upload: the file that failed;
    // download: the file; erase: the kind whose 129 got no reply, or each refused one): "" for
    // none. An item not attempted is "link-ended" whatever this says. Not checked when unset.
    std::optional<QString> reasonCode;
};

// The reason code the result file gives `file`, "" for none.
inline QString CodeOf(const FileOutcome& file) {
    return ReasonCode(file.cause);
}

// Checks the reason code of an item that fell short, or of a file received.
inline void ExpectReasonCode(const FileOutcome& file, const Expected& expected) {
    if (file.status == FileOutcome::Status::NotAttempted) {
        EXPECT_EQ(CodeOf(file), expected.neverAnswered ? expected.reasonCode.value_or(QString())
                                                       : QStringLiteral("link-ended"));
    } else if (expected.reasonCode) {
        EXPECT_EQ(CodeOf(file), *expected.reasonCode) << file.Text().toStdString();
    }
}

// Whether a download or an erase leaves the scale short of what was asked, as `expected` says.
inline bool FellShort(Op op, const Expected& expected);

// The messages of one scale that was reached; `fellShort` for a download or an erase that fell
// short, which never reads as finished.
inline QList<Step> ExpectedSteps(Op op,
                                 const QString& item,
                                 const Expected& expected,
                                 qint64 bytes,
                                 const LinkPace& pace,
                                 bool fellShort = false) {
    QList<Step> steps{{QStringLiteral("Подключение к весам: ") + item, pace.connectPause}};
    if (IsUpload(op)) {
        steps << Step{QStringLiteral("Выгрузка данных в весы: ") + item, pace.stepPause}
              << Step{expected.verdict > 0 ? QStringLiteral("Ошибка передачи данных")
                                           : QStringLiteral("Выгрузка завершена успешно"),
                      2000};
    } else if (IsDownload(op)) {
        // Every scale here has the file: nothing that arrived is no "not found", which only the
        // scale's own sound "F" may bring.
        steps << Step{QStringLiteral("Получение данных от весов: ") + item, pace.stepPause};
        if (fellShort)
            steps << Step{QStringLiteral("Получение данных выполнено не полностью"), 1000};
        else if (bytes > 0)
            steps << Step{QStringLiteral("Получение данных завершено"), 1000};
    } else {
        steps << Step{QStringLiteral("Стирание файлов в весах: ") + item, pace.stepPause}
              << Step{fellShort ? QStringLiteral("Стирание файлов выполнено не полностью")
                                : QStringLiteral("Стирание файлов завершено"),
                      1000};
    }
    return steps;
}

inline bool FellShort(Op op, const Expected& expected) {
    if (IsDownload(op))
        return expected.usable != Frames;
    if (IsUpload(op))
        return expected.verdict > 0;
    return expected.refused || expected.usable < EraseKinds.size();
}

// Checks the outcome, the messages and the files of one operation on one reached scale.
// `scaleFile` is what the scale held of the downloaded file before the run; `suffix` names its
// sales files.
inline void ExpectServed(Op op,
                         const JobRun& run,
                         const QByteArray& error,
                         const QList<Step>& steps,
                         const ScaleOutcome& outcome,
                         const Expected& expected,
                         const QByteArray& scaleFile,
                         const QString& suffix,
                         const LinkPace& pace) {
    const QDir working(run.workingFolder);
    const qint64 bytes = std::min<qint64>(qint64(expected.usable) * BlockSize, scaleFile.size());
    EXPECT_EQ(outcome.reached, !expected.neverAnswered);
    if (expected.neverAnswered && expected.reasonCode) {
        EXPECT_EQ(ReasonCode(outcome.cause), *expected.reasonCode);
        EXPECT_FALSE(outcome.error.isEmpty());
    }
    // Products cut inside a record are converted up to the last whole one: no error.
    EXPECT_EQ(error, QByteArray());
    EXPECT_EQ(steps,
              ExpectedSteps(op, outcome.item, expected, bytes, pace, FellShort(op, expected)));
    if (IsUpload(op)) {
        EXPECT_EQ(outcome.uploadVerdict, expected.verdict);
        // One file each: it was sent, or why not.
        ASSERT_EQ(outcome.files.size(), 1);
        if (expected.verdict == 0) {
            EXPECT_EQ(CodeOf(outcome.files[0]), QString());
        } else {
            ExpectReasonCode(outcome.files[0], expected);
        }
    } else if (IsDownload(op)) {
        ASSERT_EQ(outcome.files.size(), 1);
        EXPECT_EQ(outcome.files[0].kind, DownloadKind(op));
        const FileOutcome& file = outcome.files[0];
        EXPECT_EQ(file.bytes, bytes);
        // Only a file of which every block arrived is received; the rest is incomplete, also
        // when nothing came, and says how far it got, or was not attempted at all.
        if (expected.usable == Frames) {
            EXPECT_EQ(file.status, FileOutcome::Status::Received);
            EXPECT_EQ(file.verified, expected.verified);
        } else {
            const FileOutcome::Status atLost =
                expected.atLost.value_or(FileOutcome::Status::Incomplete);
            EXPECT_EQ(file.status, atLost) << file.Text().toStdString();
            EXPECT_FALSE(file.verified);
        }
        ExpectReasonCode(file, expected);
        EXPECT_EQ(file.blocks, expected.usable);
        EXPECT_EQ(file.blockCount, expected.usable > 0 ? Frames : -1);
        EXPECT_TRUE(file.error.isEmpty()) << file.error.Shown().toStdString();
        EXPECT_EQ(file.Saved(), expected.usable == Frames);
        // The received file holds exactly the blocks that arrived: a whole one under its name
        // (the sales under the scale's), a part only under a name of its own.
        const bool whole = expected.usable == Frames;
        const QString shared = ScaleFileOf(op);
        QString received = shared;
        if (op == Op::DownloadSales && whole)
            received = QStringLiteral("Transact") + suffix + QStringLiteral(".dat");
        if (!whole)
            received = IncompleteName(ScaleCopyName(shared, suffix, DownloadKind(op)));
        // A file never asked for is not made at all, nor is one of which nothing came; and a
        // part never takes the name of a whole one.
        if (!whole) {
            EXPECT_FALSE(QFile::exists(working.filePath(shared)));
        }
        if (file.status == FileOutcome::Status::NotAttempted || bytes == 0) {
            EXPECT_FALSE(QFile::exists(working.filePath(received)));
        } else {
            EXPECT_EQ(ReadFile(working.filePath(received)), scaleFile.left(bytes));
        }
        // A CSV is made only of what arrived, and holds whole lines.
        QString csv;
        if (op == Op::DownloadProducts)
            csv = whole ? QStringLiteral("Products.csv")
                        : IncompleteName(ScaleCopyName(QStringLiteral("Products.csv"), suffix,
                                                       DownloadKind(op)));
        if (op == Op::DownloadSales)
            csv = (whole ? QString() : IncompletePrefix) + QStringLiteral("Transact") + suffix +
                  QStringLiteral(".csv");
        if (!csv.isEmpty()) {
            const QByteArray lines = ReadFile(working.filePath(csv));
            if (bytes == 0) {
                EXPECT_FALSE(QFile::exists(working.filePath(csv)));
            } else {
                EXPECT_TRUE(lines.endsWith("\r\n"));
                if (op == Op::DownloadSales) {
                    EXPECT_EQ(lines.count("\r\n"), 1 + bytes / SaleSize);
                }
            }
        }
    } else {
        // The kinds answered are erased (or refused), the one whose reply did not come is
        // unanswered, and those after a link that ended were not attempted.
        ASSERT_EQ(outcome.files.size(), EraseKinds.size());
        for (int i = 0; i < EraseKinds.size(); ++i) {
            const FileOutcome& file = outcome.files[i];
            EXPECT_EQ(file.kind, EraseKinds[i]);
            const FileOutcome::Status atLost =
                expected.atLost.value_or(FileOutcome::Status::Unanswered);
            if (i < expected.usable) {
                EXPECT_EQ(file.status, expected.refused ? FileOutcome::Status::Refused
                                                        : FileOutcome::Status::Erased)
                    << "kind " << EraseKinds[i];
                EXPECT_EQ(CodeOf(file), expected.refused ? QStringLiteral("refused") : QString());
            } else {
                ExpectReasonCode(file, expected);
            }
            if (i == expected.usable) {
                EXPECT_EQ(file.status, atLost)
                    << "kind " << EraseKinds[i] << ": " << file.Text().toStdString();
            } else if (i > expected.usable) {
                EXPECT_EQ(file.status, FileOutcome::Status::NotAttempted)
                    << "kind " << EraseKinds[i];
            }
        }
    }
}

// Erases the kind a download read, as a run with the matching ERASE does, and checks that the
// scale lost its file only when the file had arrived whole and verified: otherwise the erase is
// withheld and no erase command reaches the scale.
inline void ExpectEraseFollowsDownload(Op op,
                                       JobRun& run,
                                       Scale& scale,
                                       const QByteArray& scaleFile) {
    const int kind = DownloadKind(op);
    const bool whole = run.outcomes[0].files[0].Saved() && run.outcomes[0].files[0].verified;
    EXPECT_EQ(run.plan.eraseKinds, QList<int>{kind});
    EraseJob(run);
    const QString file = scale.File(ScaleFileOf(op));
    if (whole) {
        ASSERT_EQ(run.outcomes.size(), 2);
        ASSERT_EQ(run.outcomes[1].files.size(), 1);
        EXPECT_EQ(run.outcomes[1].files[0].status, FileOutcome::Status::Erased);
        EXPECT_FALSE(QFile::exists(file));
        return;
    }
    EXPECT_EQ(ReadFile(file), scaleFile) << "the scale keeps what was not read completely";
    for (const QString& request : scale.Requests())
        EXPECT_FALSE(request.startsWith(QStringLiteral("F8 55 CE 05 00 81")))
            << request.toStdString();
    ASSERT_EQ(run.outcomes.size(), 2);
    // A scale that cannot be reached again has nothing withheld to report.
    if (run.outcomes[1].reached) {
        ASSERT_EQ(run.outcomes[1].files.size(), 1);
        EXPECT_EQ(run.outcomes[1].files[0].status, FileOutcome::Status::Kept);
        EXPECT_FALSE(run.outcomes[1].files[0].reason.isEmpty());
        // A file received whole but of replies that failed their check is not verified.
        const FileOutcome& read = run.outcomes[0].files[0];
        EXPECT_EQ(CodeOf(run.outcomes[1].files[0]), read.status == FileOutcome::Status::Received
                                                        ? QStringLiteral("crc")
                                                        : QStringLiteral("incomplete-read"));
        EXPECT_TRUE(run.outcomes[1].Shortfall());
    }
}

}  // namespace tarvonix::test
