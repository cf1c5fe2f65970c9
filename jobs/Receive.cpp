#include "jobs/Receive.h"

#include <QScopeGuard>

#include "data/Exports.h"
#include "data/FileIO.h"
#include "data/ProductRecord.h"
#include "data/RunError.h"
#include "data/WorkingFiles.h"
#include "protocol/RequestBuffer.h"
#include "protocol/ScaleCommands.h"
#include "protocol/ScaleExchange.h"
#include "protocol/ScaleFileNames.h"
#include "protocol/ScaleReply.h"
#include "jobs/ScaleSession.h"

namespace tarvonix {
namespace {

constexpr int NotFoundPause = 1000;

// Runs `serve` for each of `kinds` that names a scale file, until a stop is asked for (the run
// then ends after the file under way); a kind that names none is recorded as skipped.
template <typename Serve>
void ForEachScaleFile(JobRun& run, const QList<int>& kinds, ScaleOutcome& outcome, Serve serve) {
    for (const int kind : kinds) {
        if (run.view.StopRequested())
            break;
        if (ScaleFileName(kind) == nullptr)
            outcome.files << FileOutcome{kind, FileOutcome::Status::Skipped};
        else
            serve(kind);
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
qint64 WholeRecords(const JobRun& run, int kind, qint64 bytes) {
    if (kind == TransactionsFile || kind == TransactionsCopyFile)
        return bytes / SaleSize;
    if (kind == ProductsFile || kind == ProductsCopyFile || kind == TextsFile)
        return CountWholeRecords(
            WorkingFilePath(run.workingFolder, QString::fromLatin1(ScaleFileName(kind))));
    return -1;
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
        file.error = error.DetailedText();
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
    ForEachScaleFile(run, run.plan.readKinds, outcome, [&](int kind) {
        if (kind == TransactionsFile)
            SendTransactionDate(run, link);
        FileOutcome file{kind, FileOutcome::Status::Incomplete};
        try {
            ReceiveFile(run, link, kind, connection.pace.receiveWaitMs, file);
            result = file.bytes;
            file.records = WholeRecords(run, kind, file.bytes);
            // Whatever came is converted, also when the file is incomplete: its outcome says so.
            if (kind == ProductsFile) {
                if (result == 0)
                    Show(run, QStringLiteral("База товаров в весах не найдена"), NotFoundPause);
                else
                    Convert(run, file, [&] { ExportProducts(run.workingFolder, run.settings); });
            } else if (kind == TransactionsFile) {
                if (result == 0)
                    Show(run, QStringLiteral("Файл транзакций в весах не найден"), NotFoundPause);
                else
                    Convert(run, file, [&] {
                        ExportTransactions(run.workingFolder, connection.scale.TransactionsSuffix(),
                                           run.settings);
                    });
            } else if (result == 0) {
                Show(run, QStringLiteral("Файл в весах не найден"), NotFoundPause);
            }
        } catch (const FileError& error) {
            file.error = error.DetailedText();
            outcome.files << file;
            throw;
        }
        outcome.files << file;
    });
    if (result > 0)
        return {QStringLiteral("Получение данных завершено"), 1000};
    return {};
}

// Whether kind `kind` may be erased in the scale of `itemText`: when the run also reads that
// kind, only once every reading of it from this scale was received whole (or the scale has no
// such file) and saved. Sales that were not saved here must stay in the scale.
bool MayErase(const JobRun& run, const QString& itemText, int kind) {
    if (!run.plan.readKinds.contains(kind))
        return true;
    bool read = false;
    for (const ScaleOutcome& outcome : run.outcomes) {
        if (outcome.job != ScaleOutcome::Job::Download || outcome.item != itemText)
            continue;
        for (const FileOutcome& file : outcome.files) {
            if (file.kind != kind)
                continue;
            if (!file.Saved())
                return false;
            read = true;
        }
    }
    return read;
}

// One command 129 per ERASE kind that may be erased.
ClosingMessage EraseScale(JobRun& run, ScaleConnection& connection, ScaleOutcome& outcome) {
    const QString& itemText = connection.scale.item;
    ShowJobStart(run, ScaleOutcome::Job::Erase, connection);
    ForEachScaleFile(run, run.plan.eraseKinds, outcome, [&](int kind) {
        if (!MayErase(run, itemText, kind)) {
            outcome.files << FileOutcome{kind, FileOutcome::Status::Kept};
            return;
        }
        // What the reply says is not looked at; without one the kind is not known to be erased.
        const bool answered = !Exchange(run, *connection.link, CommandErase,
                                        PutEraseRequest(FileMask(kind)))
                                   .isEmpty();
        outcome.files << FileOutcome{
            kind, answered ? FileOutcome::Status::Erased : FileOutcome::Status::Unanswered};
    });
    return {QStringLiteral("Стирание файлов завершено"), 1000};
}

}  // namespace

FileOutcome ReceiveFile(JobRun& run, ScaleLink& link, int fileNumber, int waitMs) {
    FileOutcome received;
    ReceiveFile(run, link, fileNumber, waitMs, received);
    return received;
}

void ReceiveFile(JobRun& run, ScaleLink& link, int fileNumber, int waitMs, FileOutcome& received) {
    received = FileOutcome(fileNumber, FileOutcome::Status::Skipped);
    const char* name = ScaleFileName(fileNumber);
    if (!name)
        return;
    // Made under a temporary name: a run killed during the reception leaves the old file as it
    // was, never a part of the new one under its name.
    OutputFile file(WorkingFilePath(run.workingFolder, QString::fromLatin1(name)));

    ProgressBar& bar = run.view.Bar();
    bar.SetPartsComplete(0);
    received.status = FileOutcome::Status::Incomplete;
    for (int block = 1;; ++block) {
        PutReadBlockRequest(quint8(fileNumber), quint16(block));
        SendFrame(link, CommandReadBlock, 5);
        const QByteArray answer = AwaitReply(link, waitMs);
        if (answer.isEmpty())
            link.EndExchange();
        const BlockReadReply reply = JudgeBlockReadReply(answer);
        if (reply.status == BlockReadStatus::NoSuchBlock) {
            // "F" to the first block: the scale has no such file. After the last block of a
            // file whose count the scale did not give, it ends the file. Anywhere else the file
            // stops short of the blocks it announced.
            if (block == 1)
                received.status = FileOutcome::Status::Absent;
            else if (received.blockCount == 0)
                received.status = FileOutcome::Status::Received;
            break;
        }
        // A missing or broken reply, one for another file or block, or a block count that
        // changed while the file was read (the scale went on writing it): what came so far is
        // kept, and the file is incomplete.
        if (!reply.Answers(fileNumber, block))
            break;
        if (block == 1)
            received.blockCount = reply.blockCount;
        else if (reply.blockCount != received.blockCount)
            break;
        // A block without data before the last would leave a hole that shifts every record
        // after it.
        if (reply.data.isEmpty() && block != received.blockCount)
            break;
        bar.SetTotalParts(reply.blockCount);
        file.Write(reply.data.constData(), size_t(reply.data.size()));
        received.bytes += reply.data.size();
        received.blocks = block;
        bar.AddPartsComplete(1);
        run.view.ProcessEvents();
        if (block == received.blockCount) {
            received.status = FileOutcome::Status::Received;
            break;
        }
        // A scale that never ends a file of unknown length stops at the last block number there
        // is; the file cannot be known to be whole.
        if (block == 0xFFFF)
            break;
    }
    file.Commit();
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
