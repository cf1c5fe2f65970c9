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

// What is made of a products file that came: the shared CSV of a whole reading, else one of the
// scale's own, named as what it was made of (held beside a file in use, or incomplete).
void ConvertProducts(JobRun& run, FileOutcome& file, const QString& scalePart) {
    const bool whole = file.status == FileOutcome::Status::Received;
    if (whole && file.heldName.isEmpty()) {
        Convert(run, file, [&] {
            ExportProducts(run.workingFolder, run.settings);
            file.convertedName = ActualName(run, WorkingFile::ProductsCsv);
        });
        return;
    }
    Convert(run, file, [&] {
        const QString own = ScaleCopyName(WorkingFile::ProductsCsv, scalePart, file.kind);
        const QString csv = whole ? HeldName(own) : IncompleteName(own);
        ExportProducts(run.workingFolder, file.savedName, csv, run.settings, true);
        file.convertedName = ActualName(run, csv);
    });
}

// What is made of a sales file that came: a whole reading is exported under the scale's name
// (beside a name in use when one is held), a part only written as CSV beside itself.
void ConvertSales(JobRun& run, const ScaleEntry& scale, FileOutcome& file) {
    if (file.status == FileOutcome::Status::Received && file.heldName.isEmpty()) {
        Convert(run, file, [&] {
            const QString name = TransactionsName(scale.TransactionsSuffix());
            const QString held =
                HeldAmong(run, {name + QStringLiteral(".dat"), name + QStringLiteral(".csv")});
            file.savedName =
                ExportTransactions(run.workingFolder, scale.TransactionsSuffix(), run.settings,
                                   held.isEmpty() ? QString() : HeldPrefix);
            if (!held.isEmpty())
                NoteHeld(run, file, held);
            file.convertedName = ActualName(
                run, QFileInfo(file.savedName).completeBaseName() + QStringLiteral(".csv"));
        });
        return;
    }
    Convert(run, file, [&] {
        const QString csv = QFileInfo(file.savedName).completeBaseName() + QStringLiteral(".csv");
        WriteTransactionsCsv(run.workingFolder, file.savedName, csv, run.settings);
        file.convertedName = ActualName(run, csv);
    });
}

// Reads kind `kind` out of the scale and converts what came of it; `lastBytes` becomes the bytes
// received of it once its reception ends. The suffix of a scale's transactions files is its
// address on the network, its whole item on a serial line.
void DownloadKind(JobRun& run,
                  ScaleConnection& connection,
                  int kind,
                  ScaleOutcome& outcome,
                  qint64& lastBytes) {
    ScaleLink& link = *connection.link;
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
        lastBytes = file.bytes;
        file.records = WholeRecords(run, file);
        // Whatever came is converted, also when the file is incomplete: its outcome says so,
        // and so does the name of what was made of it. An incomplete file may end inside a
        // record; its whole records are what it holds. "Not found" says what the scale said:
        // only a sound "F" says it.
        if (file.status == FileOutcome::Status::Absent)
            Show(run, NotFoundText(kind), NotFoundPause);
        else if (file.bytes > 0 && KindOf(kind)->exported == KindExport::Products)
            ConvertProducts(run, file, scalePart);
        else if (file.bytes > 0 && KindOf(kind)->exported == KindExport::Transactions)
            ConvertSales(run, connection.scale, file);
    } catch (const FileError& error) {
        file.error = error.Detailed();
        file.cause = FileOutcome::Cause::Disk;
        outcome.files << file;
        throw;
    }
    outcome.files << file;
}

// Reads the READ kinds out of one scale, converting products and sales as they come. Tells of
// the last READ kind only.
ClosingMessage DownloadScale(JobRun& run, ScaleConnection& connection, ScaleOutcome& outcome) {
    ShowJobStart(run, ScaleOutcome::Job::Download, connection);
    qint64 result = 0;
    ForEachScaleFile(run, *connection.link, run.plan.readKinds, outcome,
                     [&](int kind) { DownloadKind(run, connection, kind, outcome, result); });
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
