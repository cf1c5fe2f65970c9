#include "jobs/ReceiveFile.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <optional>
#include <string>

#include "data/FileIO.h"
#include "data/WorkingFiles.h"
#include "jobs/ScaleSession.h"
#include "protocol/RequestBuffer.h"
#include "protocol/ScaleCommands.h"
#include "protocol/ScaleExchange.h"
#include "protocol/ScaleFileNames.h"
#include "protocol/ScaleReply.h"

namespace tarvonix {
namespace {

// Received blocks reach the disk in writes of about this size rather than one write each.
constexpr size_t GatheredBytes = 64 * 1024;

// The names a reading of one file is kept under: the one every scale's reading of it shares, and
// the scale's own (the same when the scale is not named).
struct ReceivedNames {
    QString shared;
    QString own;
};

QString PathOf(const JobRun& run, const QString& fileName) {
    return WorkingFilePath(run.workingFolder, fileName);
}

// What a reception writes. Made under temporary names: a run killed during the reception leaves
// the old files as they were, never a part of the new one under a name. The sales get their own
// copy by the rename of their export.
class ReceivedFiles {
public:
    ReceivedFiles(const JobRun& run, int fileNumber, const ReceivedNames& names)
        : file(PathOf(run, names.shared)) {
        if (names.own != names.shared && fileNumber != TransactionsFile)
            copy.emplace(PathOf(run, names.own));
        // Only an erase of this kind asks whether the copy on disk is still the one saved.
        if (run.plan.eraseKinds.contains(fileNumber))
            digest.emplace(QCryptographicHash::Sha256);
    }

    // Keeps block `block`'s data. Blocks go to the disk gathered, many to a write, and all of
    // them before the file is put in place.
    void Keep(const QByteArray& data, int block, FileOutcome& received) {
        gathered_.append(data.constData(), size_t(data.size()));
        ++gatheredBlocks_;
        if (digest)
            digest->addData(data);
        received.bytes += data.size();
        received.blocks = block;
        if (gathered_.size() >= GatheredBytes)
            WriteGathered(received);
    }

    // A write the disk refuses leaves the file incomplete, holding the blocks written before it,
    // as when each block had a write of its own.
    void WriteGathered(FileOutcome& received) {
        if (gathered_.empty())
            return;
        try {
            file.Write(gathered_.data(), gathered_.size());
            if (copy)
                copy->Write(gathered_.data(), gathered_.size());
        } catch (const FileError&) {
            received.bytes -= qint64(gathered_.size());
            received.blocks -= gatheredBlocks_;
            received.status = FileOutcome::Status::Incomplete;
            throw;
        }
        gathered_.clear();
        gatheredBlocks_ = 0;
    }

    OutputFile file;                           // under the shared name
    std::optional<OutputFile> copy;            // under the scale's own name
    std::optional<QCryptographicHash> digest;  // of what came, for an erase to compare

private:
    std::string gathered_;
    int gatheredBlocks_ = 0;
};

// One block asked for, and what came back.
struct BlockAnswer {
    QByteArray bytes;
    // Why no reply came (SilenceCause); None when one did.
    FileOutcome::Cause silence = FileOutcome::Cause::None;
    BlockReadReply reply;
};

// A reply that does not come ends the exchange.
BlockAnswer AskForBlock(ScaleLink& link, int fileNumber, int block, int waitMs) {
    PutReadBlockRequest(quint8(fileNumber), quint16(block));
    SendFrame(link, CommandReadBlock, 5);
    BlockAnswer answer;
    answer.bytes = AwaitReply(link, waitMs);
    if (answer.bytes.isEmpty()) {
        answer.silence = SilenceCause(link);
        link.EndExchange();
    }
    answer.reply = JudgeBlockReadReply(answer.bytes);
    return answer;
}

// Why the reception ended short, in words and as a code.
void EndShort(FileOutcome& received, FileOutcome::Cause cause, const Wording& words) {
    received.cause = cause;
    received.reason = words;
}

// An "F" to the first block: the scale has no such file. After the last block of a file whose
// count the scale did not give, it ends the file. Anywhere else the file stops short of the blocks
// it announced. An "F" that is no sound frame may be line noise or a reply meant for another
// request: it proves nothing.
void JudgeFileEnd(FileOutcome& received, const BlockReadReply& reply, int fileNumber, int block) {
    if (!reply.sound)
        EndShort(received, FileOutcome::Cause::Crc, Translated("Outcome", "a broken reply"));
    else if (!reply.NoSuchFile(fileNumber))
        EndShort(received, FileOutcome::Cause::OtherBlock,
                 Translated("Outcome", "an \"F\" that is not about file %1").arg(fileNumber));
    else if (block == 1)
        received.status = FileOutcome::Status::Absent;
    else if (received.blockCount == 0)
        received.status = FileOutcome::Status::Received;
    else
        EndShort(received, FileOutcome::Cause::EndedEarly,
                 Translated("Outcome", "the scale ended the file after block %1").arg(block - 1));
}

// Whether the answer is block `block` of the file, one the file can take. A missing or broken
// reply, one for another file or block, or a block count that changed while the file was read
// (the scale went on writing it): what came so far is kept, and the file is incomplete. The first
// block's count is the file's.
bool JudgeBlock(FileOutcome& received,
                const BlockAnswer& answer,
                int fileNumber,
                int block,
                int waitMs) {
    const BlockReadReply& reply = answer.reply;
    if (!reply.Answers(fileNumber, block)) {
        if (answer.bytes.isEmpty())
            EndShort(received, answer.silence,
                     answer.silence == FileOutcome::Cause::Connection
                         ? Translated("Outcome", "the scale closed the connection")
                         : Translated("Outcome", "no reply within %1 ms").arg(waitMs));
        else
            EndShort(received,
                     reply.sound ? FileOutcome::Cause::OtherBlock : FileOutcome::Cause::Crc,
                     Translated("Outcome", "a reply that is no block %1").arg(block));
        return false;
    }
    if (block == 1)
        received.blockCount = reply.blockCount;
    else if (reply.blockCount != received.blockCount) {
        EndShort(received, FileOutcome::Cause::CountChanged,
                 Translated("Outcome", "the block count changed"));
        return false;
    }
    // A block without data before the last would leave a hole that shifts every record after it.
    if (reply.data.isEmpty() && block != received.blockCount) {
        EndShort(received, FileOutcome::Cause::EmptyBlock, Translated("Outcome", "an empty block"));
        return false;
    }
    return true;
}

// Whether the reception ends after block `block` was kept.
bool EndsAfterBlock(const JobRun& run, FileOutcome& received, int block) {
    if (block == received.blockCount) {
        received.status = FileOutcome::Status::Received;
        return true;
    }
    // A scale that never ends a file of unknown length stops at the last block number there
    // is; the file cannot be known to be whole.
    if (block == 0xFFFF) {
        EndShort(received, FileOutcome::Cause::NoEnd,
                 Translated("Outcome", "no end after block 65535"));
        return true;
    }
    // A stop takes effect between blocks: what came is kept, and the file is incomplete.
    if (run.view.StopRequested()) {
        EndShort(received, FileOutcome::Cause::Stopped, Translated("Outcome", "stopped"));
        return true;
    }
    return false;
}

// Asks for the file's blocks one after another until the reception ends.
void ReadBlocks(JobRun& run,
                ScaleLink& link,
                int fileNumber,
                int waitMs,
                ReceivedFiles& files,
                FileOutcome& received) {
    ProgressBar& bar = run.view.Bar();
    for (int block = 1;; ++block) {
        const BlockAnswer answer = AskForBlock(link, fileNumber, block, waitMs);
        if (!answer.bytes.isEmpty() && !answer.reply.sound)
            ++received.unsoundReplies;
        if (answer.reply.status == BlockReadStatus::NoSuchBlock) {
            JudgeFileEnd(received, answer.reply, fileNumber, block);
            return;
        }
        if (!JudgeBlock(received, answer, fileNumber, block, waitMs))
            return;
        bar.SetTotalParts(answer.reply.blockCount);
        files.Keep(answer.reply.data, block, received);
        bar.AddPartsComplete(1);
        run.progress.Moved(answer.reply.data.size(), block, received.blockCount);
        run.view.ProcessEvents();
        if (EndsAfterBlock(run, received, block))
            return;
    }
}

// Closes what came and puts it under the name its outcome gives it (ReceiveFile).
void NameReception(const JobRun& run,
                   const ReceivedNames& names,
                   ReceivedFiles& files,
                   FileOutcome& received) {
    if (received.status == FileOutcome::Status::Incomplete) {
        // A part never takes the name of a whole reading, where an import would take it for
        // all the scale holds; with nothing come, there is nothing to keep.
        if (files.copy)
            files.copy->Discard();
        if (received.bytes == 0) {
            files.file.Discard();
            return;
        }
        files.file.CommitAs(PathOf(run, IncompleteName(names.own)));
        received.savedName = QFileInfo(files.file.FinalPath()).fileName();
        return;
    }
    // A whole reading never goes over a file another program holds open, nor under a name beside
    // one: it is kept whole beside it, where no import takes it.
    if (received.status == FileOutcome::Status::Received) {
        const QString held =
            files.copy ? HeldAmong(run, {names.shared, names.own}) : HeldAmong(run, {names.shared});
        if (!held.isEmpty()) {
            if (files.copy)
                files.copy->Discard();
            files.file.CommitAs(PathOf(run, HeldName(names.own)));
            received.savedName = QFileInfo(files.file.FinalPath()).fileName();
            NoteHeld(run, received, held);
            return;
        }
    }
    files.file.Commit();
    received.savedName = QFileInfo(files.file.FinalPath()).fileName();
    // The scale said it has no such file: an empty shared file says so, as ever; there is no
    // reading of its own to keep.
    if (files.copy && received.status == FileOutcome::Status::Received) {
        files.copy->Commit();
        received.sharedName = received.savedName;
        received.savedName = QFileInfo(files.copy->FinalPath()).fileName();
    }
}

}  // namespace

QString HeldAmong(const JobRun& run, std::initializer_list<QString> names) {
    for (const QString& name : names) {
        if (run.NameHeld(name))
            return name;
    }
    return {};
}

void NoteHeld(const JobRun& run, FileOutcome& file, const QString& held) {
    const QString path =
        WorkingFilePath(run.finalFolder.isEmpty() ? run.workingFolder : run.finalFolder, held);
    file.heldName = held;
    file.holder = FileHolder(path);
    file.cause = FileOutcome::Cause::FileInUse;
    file.reason = FileInUseWords(path, file.holder);
}

FileOutcome ReceiveFile(JobRun& run,
                        ScaleLink& link,
                        int fileNumber,
                        int waitMs,
                        const QString& scalePart) {
    FileOutcome received;
    ReceiveFile(run, link, fileNumber, waitMs, received, scalePart);
    return received;
}

void ReceiveFile(JobRun& run,
                 ScaleLink& link,
                 int fileNumber,
                 int waitMs,
                 FileOutcome& received,
                 const QString& scalePart) {
    received =
        FileOutcome(fileNumber, FileOutcome::Status::Skipped, FileOutcome::Cause::NoSuchKind);
    const char* name = ScaleFileName(fileNumber);
    if (!name)
        return;
    ReceivedNames names;
    names.shared = QString::fromLatin1(name);
    names.own =
        scalePart.isEmpty() ? names.shared : ScaleCopyName(names.shared, scalePart, fileNumber);
    ReceivedFiles files(run, fileNumber, names);

    run.view.Bar().SetPartsComplete(0);
    run.progress.StartFile(fileNumber, -1);
    received.status = FileOutcome::Status::Incomplete;
    received.cause = FileOutcome::Cause::None;
    ReadBlocks(run, link, fileNumber, waitMs, files, received);
    files.WriteGathered(received);
    run.progress.FinishFile();
    const bool allSound = received.unsoundReplies == 0;
    received.verified = received.status != FileOutcome::Status::Incomplete && allSound;
    // A whole file with replies that failed their check is kept, but not trusted.
    if (received.status == FileOutcome::Status::Received && !allSound)
        received.cause = FileOutcome::Cause::Crc;
    if (files.digest)
        received.digest = files.digest->result();
    NameReception(run, names, files, received);
}

}  // namespace tarvonix
