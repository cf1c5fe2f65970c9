#include "jobs/Receive.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <optional>
#include <string>

#include "data/Exports.h"
#include "data/FileIO.h"
#include "data/ProductRecord.h"
#include "data/RunError.h"
#include "data/WorkingFiles.h"
#include "jobs/ScaleSession.h"
#include "protocol/RequestBuffer.h"
#include "protocol/ScaleCommands.h"
#include "protocol/ScaleExchange.h"
#include "protocol/ScaleFileNames.h"
#include "protocol/ScaleReply.h"

namespace tarvonix {
namespace {

constexpr int NotFoundPause = 1000;
// Received blocks reach the disk in writes of about this size rather than one write each.
constexpr size_t GatheredBytes = 64 * 1024;

// Why an erase is withheld, in words and as a code; no code when it is not.
struct Withheld {
    FileOutcome::Cause cause = FileOutcome::Cause::None;
    Wording reason;
};

// Runs `serve` for each of `kinds` that names a scale file, until a stop is asked for (the run
// then ends after the file under way); a kind that names none is recorded as skipped, and one
// that `withheld` gives a reason for as kept. Once the link has ended, the kinds left are
// recorded as not attempted: nothing was asked of the scale.
template <typename Serve>
void ForEachScaleFile(JobRun& run,
                      const ScaleLink& link,
                      const QList<int>& kinds,
                      ScaleOutcome& outcome,
                      Serve serve,
                      const std::function<Withheld(int)>& withheld = {}) {
    for (const int kind : kinds) {
        if (run.view.StopRequested())
            break;
        const Withheld kept =
            withheld && ScaleFileName(kind) != nullptr ? withheld(kind) : Withheld{};
        if (ScaleFileName(kind) == nullptr) {
            outcome.files << FileOutcome{kind, FileOutcome::Status::Skipped,
                                         FileOutcome::Cause::NoSuchKind};
        } else if (kept.cause != FileOutcome::Cause::None) {
            FileOutcome file{kind, FileOutcome::Status::Kept, kept.cause};
            file.reason = kept.reason;
            outcome.files << file;
        } else if (link.IsBroken()) {
            outcome.files << FileOutcome::LinkEnded(kind);
        } else {
            serve(kind);
        }
    }
}

void SendTransactionDate(JobRun& run, ScaleLink& link) {
    ProgressBar& bar = run.view.Bar();
    bar.SetPartsComplete(0);
    bar.SetTotalParts(1);
    // The count field says 1 although six date bytes follow: the scales read it so.
    Exchange(run, link, CommandWriteBlock,
             PutWriteBlockRequest(0, 1, 1, 1, run.plan.transactionDate));
    bar.AddPartsComplete(1);
}

// The whole records of a received file of products, messages or sales; -1 for other files.
qint64 WholeRecords(const JobRun& run, const FileOutcome& file) {
    if (file.kind == TransactionsFile || file.kind == TransactionsCopyFile)
        return file.bytes / SaleSize;
    if (file.kind == ProductsFile || file.kind == ProductsCopyFile || file.kind == TextsFile)
        return file.savedName.isEmpty()
                   ? 0
                   : CountWholeRecords(WorkingFilePath(run.workingFolder, file.savedName));
    return -1;
}

// The name `name` has on disk in the working folder, matched without regard to case; empty when
// there is none.
QString ActualName(const JobRun& run, const QString& name) {
    const QString path = WorkingFilePath(run.workingFolder, name);
    return QFileInfo::exists(path) ? QFileInfo(path).fileName() : QString();
}

// Of `names`, the first that a new reading may not take (JobRun::NameHeld); empty for none.
QString HeldAmong(const JobRun& run, std::initializer_list<QString> names) {
    for (const QString& name : names) {
        if (run.NameHeld(name))
            return name;
    }
    return {};
}

// A whole reading kept beside `held`, a file another program holds open: told with its holder,
// and its erase withheld.
void NoteHeld(const JobRun& run, FileOutcome& file, const QString& held) {
    const QString path =
        WorkingFilePath(run.finalFolder.isEmpty() ? run.workingFolder : run.finalFolder, held);
    file.heldName = held;
    file.holder = FileHolder(path);
    file.cause = FileOutcome::Cause::FileInUse;
    file.reason = FileInUseWords(path, file.holder);
}

// Converts a file that arrived. A conversion that fails (a reception that ended inside a
// record, a field the export refuses, a rename that cannot be done) must not keep the other kinds
// and scales from being served: its error goes to the file's outcome, and the job raises the
// first one when every scale has been served. A file error (a full disk) stops the run at once.
template <typename Export>
void Convert(JobRun& run, FileOutcome& file, Export exportFile) {
    try {
        exportFile();
    } catch (const FileError&) {
        throw;
    } catch (const RunError& error) {
        file.error = error.Detailed();
        // A reception that ended short keeps its cause: the conversion failed for want of it.
        if (file.status != FileOutcome::Status::Incomplete)
            file.cause = FileOutcome::Cause::Conversion;
        if (!run.conversionError)
            run.conversionError = error;
    }
}

// Reads the READ kinds out of one scale, converting products and sales as they come. The
// suffix of a scale's transactions files is its address on the network, its whole item on a
// serial line. Tells of the last READ kind only.
ClosingMessage DownloadScale(JobRun& run, ScaleConnection& connection, ScaleOutcome& outcome) {
    ScaleLink& link = *connection.link;
    ShowJobStart(run, ScaleOutcome::Job::Download, connection);
    qint64 result = 0;
    ForEachScaleFile(run, link, run.plan.readKinds, outcome, [&](int kind) {
        if (kind == TransactionsFile) {
            SendTransactionDate(run, link);
            // The link ended over the date: the file itself was never asked for.
            if (link.IsBroken()) {
                outcome.files << FileOutcome::LinkEnded(kind);
                return;
            }
        }
        FileOutcome file{kind, FileOutcome::Status::Incomplete};
        const QString scalePart = SafeFileNamePart(connection.scale.TransactionsSuffix());
        try {
            ReceiveFile(run, link, kind, connection.pace.receiveWaitMs, file, scalePart);
            result = file.bytes;
            file.records = WholeRecords(run, file);
            // Whatever came is converted, also when the file is incomplete: its outcome says so,
            // and so does the name of what was made of it. An incomplete file may end inside a
            // record; its whole records are what it holds.
            const bool whole = file.status == FileOutcome::Status::Received;
            // "Not found" says what the scale said: only a sound "F" says it.
            const bool absent = file.status == FileOutcome::Status::Absent;
            if (KindOf(kind)->exported == KindExport::Products) {
                if (absent)
                    Show(run, NotFoundText(kind), NotFoundPause);
                else if (result > 0 && whole && file.heldName.isEmpty())
                    Convert(run, file, [&] {
                        ExportProducts(run.workingFolder, run.settings);
                        file.convertedName = ActualName(run, WorkingFile::ProductsCsv);
                    });
                else if (result > 0)
                    Convert(run, file, [&] {
                        const QString own =
                            ScaleCopyName(WorkingFile::ProductsCsv, scalePart, kind);
                        const QString csv = whole ? HeldName(own) : IncompleteName(own);
                        ExportProducts(run.workingFolder, file.savedName, csv, run.settings, true);
                        file.convertedName = ActualName(run, csv);
                    });
            } else if (KindOf(kind)->exported == KindExport::Transactions) {
                if (absent)
                    Show(run, NotFoundText(kind), NotFoundPause);
                else if (result > 0 && whole && file.heldName.isEmpty())
                    Convert(run, file, [&] {
                        const QString name =
                            TransactionsName(connection.scale.TransactionsSuffix());
                        const QString held = HeldAmong(
                            run, {name + QStringLiteral(".dat"), name + QStringLiteral(".csv")});
                        file.savedName = ExportTransactions(
                            run.workingFolder, connection.scale.TransactionsSuffix(), run.settings,
                            held.isEmpty() ? QString() : HeldPrefix);
                        if (!held.isEmpty())
                            NoteHeld(run, file, held);
                        file.convertedName =
                            ActualName(run, QFileInfo(file.savedName).completeBaseName() +
                                                QStringLiteral(".csv"));
                    });
                else if (result > 0)
                    Convert(run, file, [&] {
                        const QString csv =
                            QFileInfo(file.savedName).completeBaseName() + QStringLiteral(".csv");
                        WriteTransactionsCsv(run.workingFolder, file.savedName, csv, run.settings);
                        file.convertedName = ActualName(run, csv);
                    });
            } else if (absent) {
                Show(run, NotFoundText(kind), NotFoundPause);
            }
        } catch (const FileError& error) {
            file.error = error.Detailed();
            file.cause = FileOutcome::Cause::Disk;
            outcome.files << file;
            throw;
        }
        outcome.files << file;
    });
    // A reading that fell short never reads as finished, even when some bytes came.
    if (outcome.Shortfall())
        return {DownloadEndText(false), 1000};
    if (result > 0)
        return {DownloadEndText(true), 1000};
    return {};
}

QByteArray DigestOfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

// Why kind `kind` may not be erased in the scale at `scaleIndex`; no cause when it may. A kind the
// run does not read is erased as asked. A kind it reads is erased only when every reading of it
// from this scale was verified and saved (or the scale said, soundly, that it has no such file),
// and the copy of the last one is on disk, unchanged, at the moment of the erase: another scale's
// reading, or a later reading of another kind, may have replaced it under the same name.
Withheld EraseWithheldReason(const JobRun& run, int scaleIndex, int kind) {
    using Cause = FileOutcome::Cause;
    const auto withheld = [](Cause cause) { return Withheld{cause, CauseWords(cause)}; };
    if (!run.plan.readKinds.contains(kind))
        return {};
    const FileOutcome* last = nullptr;
    for (const ScaleOutcome& outcome : run.outcomes) {
        if (outcome.job != ScaleOutcome::Job::Download || outcome.scaleIndex != scaleIndex)
            continue;
        for (const FileOutcome& file : outcome.files) {
            if (file.kind != kind)
                continue;
            if (!file.heldName.isEmpty())
                return withheld(Cause::FileInUse);
            if (!file.error.isEmpty())
                return withheld(Cause::NotSaved);
            if (file.status == FileOutcome::Status::Received && !file.verified)
                return {Cause::Crc, Translated("Outcome", "not verified")};
            if (!file.Saved())
                return withheld(Cause::IncompleteRead);
            last = &file;
        }
    }
    if (!last)
        return withheld(Cause::IncompleteRead);
    if (last->status == FileOutcome::Status::Absent)
        return {};
    if (last->savedName.isEmpty() ||
        DigestOfFile(WorkingFilePath(run.workingFolder, last->savedName)) != last->digest)
        return withheld(Cause::CopyChanged);
    return {};
}

// One command 129 per ERASE kind that may be erased.
ClosingMessage EraseScale(JobRun& run, ScaleConnection& connection, ScaleOutcome& outcome) {
    ShowJobStart(run, ScaleOutcome::Job::Erase, connection);
    ForEachScaleFile(
        run, *connection.link, run.plan.eraseKinds, outcome,
        [&](int kind) {
            // What the reply says beyond a refusal is not looked at; without one the kind is not
            // known to be erased.
            FileOutcome::Cause silence = FileOutcome::Cause::None;
            const QByteArray reply = Exchange(run, *connection.link, CommandErase,
                                              PutEraseRequest(FileMask(kind)), &silence);
            if (reply.isEmpty()) {
                outcome.files << FileOutcome{kind, FileOutcome::Status::Unanswered, silence};
            } else if (AnswersAnotherRequest(reply)) {
                // A block's reply, late or misplaced, says nothing of the erase.
                FileOutcome file{kind, FileOutcome::Status::Unanswered,
                                 FileOutcome::Cause::WrongReply};
                file.reason = Translated("Outcome", "a reply to another request");
                outcome.files << file;
            } else if (ReplyCodeOf(reply) == ReplyRefused) {
                outcome.files << FileOutcome{kind, FileOutcome::Status::Refused,
                                             FileOutcome::Cause::Refused};
            } else {
                outcome.files << FileOutcome{kind, FileOutcome::Status::Erased};
            }
        },
        [&](int kind) { return EraseWithheldReason(run, connection.index, kind); });
    if (outcome.Shortfall())
        return {QCoreApplication::translate("Jobs", "Стирание файлов выполнено не полностью"),
                1000};
    return {QCoreApplication::translate("Jobs", "Стирание файлов завершено"), 1000};
}

}  // namespace

QString NotFoundText(int kind) {
    if (kind == ProductsFile)
        return QCoreApplication::translate("Jobs", "База товаров в весах не найдена");
    if (kind == TransactionsFile)
        return QCoreApplication::translate("Jobs", "Файл транзакций в весах не найден");
    return QCoreApplication::translate("Jobs", "Файл в весах не найден");
}

QString DownloadEndText(bool whole) {
    return whole ? QCoreApplication::translate("Jobs", "Получение данных завершено")
                 : QCoreApplication::translate("Jobs", "Получение данных выполнено не полностью");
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
    const QString sharedName = QString::fromLatin1(name);
    const QString ownName =
        scalePart.isEmpty() ? sharedName : ScaleCopyName(sharedName, scalePart, fileNumber);
    const auto pathOf = [&](const QString& fileName) {
        return WorkingFilePath(run.workingFolder, fileName);
    };
    // Made under temporary names: a run killed during the reception leaves the old files as they
    // were, never a part of the new one under a name. The sales get their own copy by the rename
    // of their export.
    OutputFile file(pathOf(sharedName));
    std::optional<OutputFile> copy;
    if (ownName != sharedName && fileNumber != TransactionsFile)
        copy.emplace(pathOf(ownName));
    // Only an erase of this kind asks whether the copy on disk is still the one saved.
    std::optional<QCryptographicHash> digest;
    if (run.plan.eraseKinds.contains(fileNumber))
        digest.emplace(QCryptographicHash::Sha256);
    // Blocks go to the disk gathered, many to a write, and all of them before the file is put in
    // place. A write the disk refuses leaves the file incomplete, holding the blocks written
    // before it, as when each block had a write of its own.
    std::string gathered;
    int gatheredBlocks = 0;
    const auto writeGathered = [&] {
        if (gathered.empty())
            return;
        try {
            file.Write(gathered.data(), gathered.size());
            if (copy)
                copy->Write(gathered.data(), gathered.size());
        } catch (const FileError&) {
            received.bytes -= qint64(gathered.size());
            received.blocks -= gatheredBlocks;
            received.status = FileOutcome::Status::Incomplete;
            throw;
        }
        gathered.clear();
        gatheredBlocks = 0;
    };

    ProgressBar& bar = run.view.Bar();
    bar.SetPartsComplete(0);
    run.progress.StartFile(fileNumber, -1);
    received.status = FileOutcome::Status::Incomplete;
    received.cause = FileOutcome::Cause::None;
    bool allSound = true;
    // Why the reception ended short, in words and as a code.
    const auto endShort = [&](FileOutcome::Cause cause, const Wording& words) {
        received.cause = cause;
        received.reason = words;
    };
    for (int block = 1;; ++block) {
        PutReadBlockRequest(quint8(fileNumber), quint16(block));
        SendFrame(link, CommandReadBlock, 5);
        const QByteArray answer = AwaitReply(link, waitMs);
        const FileOutcome::Cause silence =
            answer.isEmpty() ? SilenceCause(link) : FileOutcome::Cause::None;
        if (answer.isEmpty())
            link.EndExchange();
        const BlockReadReply reply = JudgeBlockReadReply(answer);
        if (!answer.isEmpty() && !reply.sound) {
            ++received.unsoundReplies;
            allSound = false;
        }
        if (reply.status == BlockReadStatus::NoSuchBlock) {
            // "F" to the first block: the scale has no such file. After the last block of a
            // file whose count the scale did not give, it ends the file. Anywhere else the file
            // stops short of the blocks it announced. An "F" that is no sound frame may be line
            // noise or a reply meant for another request: it proves nothing.
            if (!reply.sound)
                endShort(FileOutcome::Cause::Crc, Translated("Outcome", "a broken reply"));
            else if (!reply.NoSuchFile(fileNumber))
                endShort(
                    FileOutcome::Cause::OtherBlock,
                    Translated("Outcome", "an \"F\" that is not about file %1").arg(fileNumber));
            else if (block == 1)
                received.status = FileOutcome::Status::Absent;
            else if (received.blockCount == 0)
                received.status = FileOutcome::Status::Received;
            else
                endShort(FileOutcome::Cause::EndedEarly,
                         Translated("Outcome", "the scale ended the file after block %1")
                             .arg(block - 1));
            break;
        }
        // A missing or broken reply, one for another file or block, or a block count that
        // changed while the file was read (the scale went on writing it): what came so far is
        // kept, and the file is incomplete.
        if (!reply.Answers(fileNumber, block)) {
            if (answer.isEmpty())
                endShort(silence, silence == FileOutcome::Cause::Connection
                                      ? Translated("Outcome", "the scale closed the connection")
                                      : Translated("Outcome", "no reply within %1 ms").arg(waitMs));
            else
                endShort(reply.sound ? FileOutcome::Cause::OtherBlock : FileOutcome::Cause::Crc,
                         Translated("Outcome", "a reply that is no block %1").arg(block));
            break;
        }
        if (block == 1)
            received.blockCount = reply.blockCount;
        else if (reply.blockCount != received.blockCount) {
            endShort(FileOutcome::Cause::CountChanged,
                     Translated("Outcome", "the block count changed"));
            break;
        }
        // A block without data before the last would leave a hole that shifts every record
        // after it.
        if (reply.data.isEmpty() && block != received.blockCount) {
            endShort(FileOutcome::Cause::EmptyBlock, Translated("Outcome", "an empty block"));
            break;
        }
        bar.SetTotalParts(reply.blockCount);
        gathered.append(reply.data.constData(), size_t(reply.data.size()));
        ++gatheredBlocks;
        if (digest)
            digest->addData(reply.data);
        received.bytes += reply.data.size();
        received.blocks = block;
        if (gathered.size() >= GatheredBytes)
            writeGathered();
        bar.AddPartsComplete(1);
        run.progress.Moved(reply.data.size(), block, received.blockCount);
        run.view.ProcessEvents();
        if (block == received.blockCount) {
            received.status = FileOutcome::Status::Received;
            break;
        }
        // A scale that never ends a file of unknown length stops at the last block number there
        // is; the file cannot be known to be whole.
        if (block == 0xFFFF) {
            endShort(FileOutcome::Cause::NoEnd, Translated("Outcome", "no end after block 65535"));
            break;
        }
        // A stop takes effect between blocks: what came is kept, and the file is incomplete.
        if (run.view.StopRequested()) {
            endShort(FileOutcome::Cause::Stopped, Translated("Outcome", "stopped"));
            break;
        }
    }
    writeGathered();
    run.progress.FinishFile();
    received.verified = received.status != FileOutcome::Status::Incomplete && allSound;
    // A whole file with replies that failed their check is kept, but not trusted.
    if (received.status == FileOutcome::Status::Received && !allSound)
        received.cause = FileOutcome::Cause::Crc;
    if (digest)
        received.digest = digest->result();
    if (received.status == FileOutcome::Status::Incomplete) {
        // A part never takes the name of a whole reading, where an import would take it for
        // all the scale holds; with nothing come, there is nothing to keep.
        if (copy)
            copy->Discard();
        if (received.bytes == 0) {
            file.Discard();
            return;
        }
        const QString kept = IncompleteName(ownName);
        file.CommitAs(pathOf(kept));
        received.savedName = QFileInfo(file.FinalPath()).fileName();
        return;
    }
    // A whole reading never goes over a file another program holds open, nor under a name beside
    // one: it is kept whole beside it, where no import takes it.
    if (received.status == FileOutcome::Status::Received) {
        const QString held =
            copy ? HeldAmong(run, {sharedName, ownName}) : HeldAmong(run, {sharedName});
        if (!held.isEmpty()) {
            if (copy)
                copy->Discard();
            file.CommitAs(pathOf(HeldName(ownName)));
            received.savedName = QFileInfo(file.FinalPath()).fileName();
            NoteHeld(run, received, held);
            return;
        }
    }
    file.Commit();
    received.savedName = QFileInfo(file.FinalPath()).fileName();
    // The scale said it has no such file: an empty shared file says so, as ever; there is no
    // reading of its own to keep.
    if (copy && received.status == FileOutcome::Status::Received) {
        copy->Commit();
        received.sharedName = received.savedName;
        received.savedName = QFileInfo(copy->FinalPath()).fileName();
    }
}

void DownloadJob(JobRun& run) {
    run.conversionError.reset();
    ServeTickedScales(run, ScaleOutcome::Job::Download, DownloadScale);
    if (run.conversionError)
        throw *run.conversionError;
}

void EraseJob(JobRun& run) {
    ServeTickedScales(run, ScaleOutcome::Job::Erase, EraseScale);
}

}  // namespace tarvonix
