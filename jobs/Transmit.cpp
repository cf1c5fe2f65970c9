#include "jobs/Transmit.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "data/ProductRecord.h"
#include "data/WorkingFiles.h"
#include "jobs/ScaleSession.h"
#include "protocol/RequestBuffer.h"
#include "protocol/ScaleCommands.h"
#include "protocol/ScaleFileNames.h"
#include "protocol/ScaleReply.h"

namespace tarvonix {
namespace {

constexpr qint64 BlockSize = 1024;
constexpr qint64 MaxBlocks = 65535;  // the block fields are 16-bit
constexpr qsizetype MaxRecordInFrame = MaxParameterCount - 7;

// Sends the request for file `fileNumber` up to `sends` times while its reply has fewer than 6
// bytes; judges the last, and says in `why` what a verdict other than Accepted comes from.
BlockVerdict SendJudged(JobRun& run,
                        ScaleLink& link,
                        quint8 fileNumber,
                        qsizetype parameterCount,
                        int sends,
                        FileOutcome::Cause& why) {
    BlockVerdict verdict = BlockVerdict::NoReply;
    for (int i = 0; i < sends && verdict == BlockVerdict::NoReply; ++i) {
        why = FileOutcome::Cause::NoReply;
        const QByteArray reply = Exchange(run, link, CommandWriteBlock, parameterCount, &why);
        verdict = JudgeBlockWriteReply(reply, fileNumber);
        // A reply too short to judge came, but no usable one.
        if (!reply.isEmpty() && verdict == BlockVerdict::NoReply)
            why = FileOutcome::Cause::NoReply;
    }
    if (verdict == BlockVerdict::Refused)
        why = FileOutcome::Cause::Refused;
    else if (verdict != BlockVerdict::Accepted && verdict != BlockVerdict::NoReply)
        why = FileOutcome::Cause::WrongReply;
    return verdict;
}

// The result of a file whose upload ended at a frame judged `verdict`.
UploadResult ResultOf(BlockVerdict verdict) {
    switch (verdict) {
        case BlockVerdict::Accepted:
            return UploadAccepted;
        case BlockVerdict::Refused:
            return UploadRefused;
        case BlockVerdict::NoReply:
            return UploadNoReply;
        case BlockVerdict::WrongReply:
            return UploadWrongReply;
    }
    return UploadNoReply;
}

int Failed(JobRun& run, int result) {
    run.view.Bar().SetVisible(false);
    return result;
}

// Opens the working file `name` that an upload sends; false, with the cause, when it does not.
bool OpenToSend(const JobRun& run, const QString& name, QFile& file, FileOutcome::Cause& cause) {
    file.setFileName(WorkingFilePath(run.workingFolder, name));
    if (file.open(QIODevice::ReadOnly))
        return true;
    cause = FileOutcome::Cause::Disk;
    return false;
}

// Shows the bar at none of the `parts` frames of a file sent.
ProgressBar& ShowBar(JobRun& run, qint64 parts) {
    ProgressBar& bar = run.view.Bar();
    bar.SetVisible(true);
    bar.SetPartsComplete(0);
    bar.SetTotalParts(parts);
    return bar;
}

// Where an upload's cause goes when the caller asks for none.
FileOutcome::Cause* CauseOf(FileOutcome::Cause* why, FileOutcome::Cause& unused) {
    return why ? why : &unused;
}

// What came of one uploaded file, with its size and whole records.
void NoteFile(const JobRun& run,
              ScaleOutcome& outcome,
              int kind,
              int result,
              FileOutcome::Cause cause) {
    const QString path = WorkingFilePath(run.workingFolder, UploadFileName(kind));
    FileOutcome file(
        kind, result == UploadAccepted ? FileOutcome::Status::Sent : FileOutcome::Status::Failed,
        result == UploadAccepted ? FileOutcome::Cause::None : cause);
    file.bytes = QFileInfo(path).size();
    file.records = CountWholeRecords(path);
    if (result == UploadRefused)
        file.error = Translated("Outcome", "refused by the scale");
    else if (result == UploadWrongReply)
        file.error = Translated("Outcome",
                                "a block was answered with something other than its "
                                "acknowledgement");
    else if (result != UploadAccepted)
        file.error = Translated("Outcome", "no usable reply");
    outcome.files << file;
}

// Sends the files that exist and returns the verdict shown for the scale: as the products files
// decide it, but never success when any file fell short. A stop asked for ends the upload after
// the file under way; a link that ended leaves the files after it not attempted.
ClosingMessage UploadScale(JobRun& run, ScaleConnection& connection, ScaleOutcome& outcome) {
    const LinkPace& pace = connection.pace;
    ScaleLink& link = *connection.link;
    ShowJobStart(run, ScaleOutcome::Job::Upload, connection);
    int verdict = pace.initialVerdict;
    int shortfall = UploadAccepted;
    FileOutcome::Cause why = FileOutcome::Cause::None;
    const auto upload = [&](const QString& name, int kind, const auto& send) {
        if (run.view.StopRequested() || !WorkingFileExists(run.workingFolder, name))
            return;
        if (link.IsBroken()) {
            outcome.files << FileOutcome::LinkEnded(kind);
            if (shortfall == UploadAccepted)
                shortfall = UploadNoReply;
            return;
        }
        why = FileOutcome::Cause::NoReply;
        const int result = send();
        NoteFile(run, outcome, kind, result, why);
        if (kind != TextsFile)
            verdict = result;
        if (result != UploadAccepted && shortfall == UploadAccepted)
            shortfall = result;
    };
    upload(WorkingFile::Products, ProductsFile, [&] {
        return UploadBlocks(run, link, WorkingFile::Products, ProductsFile, pace.productSends, true,
                            &why);
    });
    upload(WorkingFile::ProductAdditions, ProductAdditionsFile, [&] {
        return UploadRecords(run, link, WorkingFile::ProductAdditions, pace.productSends, &why);
    });
    upload(WorkingFile::Texts, TextsFile, [&] {
        return UploadBlocks(run, link, WorkingFile::Texts, TextsFile, 1, pace.textsNeedReply, &why);
    });
    if (verdict == UploadAccepted)
        verdict = shortfall;
    outcome.uploadVerdict = verdict;
    return {verdict > 0 ? QCoreApplication::translate("Jobs", "Ошибка передачи данных")
                        : QCoreApplication::translate("Jobs", "Выгрузка завершена успешно"),
            2000};
}

}  // namespace

int UploadBlocks(JobRun& run,
                 ScaleLink& link,
                 const QString& fileName,
                 quint8 fileNumber,
                 int sends,
                 bool replyRequired,
                 FileOutcome::Cause* why) {
    FileOutcome::Cause unused;
    FileOutcome::Cause& cause = *CauseOf(why, unused);
    QFile file;
    if (!OpenToSend(run, fileName, file, cause))
        return UploadNoReply;
    const qint64 blocks = (file.size() + BlockSize - 1) / BlockSize;
    ProgressBar& bar = ShowBar(run, blocks);
    if (blocks > MaxBlocks) {
        cause = FileOutcome::Cause::Unsendable;
        return Failed(run, UploadNoReply);
    }

    run.progress.StartFile(fileNumber, file.size());
    for (qint64 block = 1; !file.atEnd(); ++block) {
        const QByteArray data = file.read(BlockSize);
        if (data.isEmpty()) {
            cause = FileOutcome::Cause::Disk;
            return Failed(run, UploadNoReply);  // the file shrank or cannot be read
        }
        const qsizetype n = PutWriteBlockRequest(fileNumber, quint16(blocks), quint16(block),
                                                 quint16(data.size()), data);
        const BlockVerdict verdict = SendJudged(run, link, fileNumber, n, sends, cause);
        if (verdict != BlockVerdict::Accepted &&
            (replyRequired || verdict != BlockVerdict::NoReply))
            return Failed(run, ResultOf(verdict));
        bar.AddPartsComplete(1);
        run.progress.Moved(data.size());
    }
    run.progress.FinishFile();
    return UploadAccepted;
}

int UploadRecords(JobRun& run,
                  ScaleLink& link,
                  const QString& fileName,
                  int sends,
                  FileOutcome::Cause* why) {
    FileOutcome::Cause unused;
    FileOutcome::Cause& cause = *CauseOf(why, unused);
    QFile file;
    if (!OpenToSend(run, fileName, file, cause))
        return UploadNoReply;
    // Records are at most 4097 bytes as the import writes them; the file is read whole.
    const QByteArray bytes = file.readAll();
    const RecordScan scan = ScanRecords(bytes);
    ProgressBar& bar = ShowBar(run, scan.records.size());

    run.progress.StartFile(ProductAdditionsFile, bytes.size());
    for (const QByteArrayView record : scan.records) {
        if (record.size() > MaxRecordInFrame) {
            cause = FileOutcome::Cause::Unsendable;
            return Failed(run, UploadNoReply);
        }
        const qsizetype n =
            PutWriteBlockRequest(ProductAdditionsFile, 1, 1, quint16(record.size()), record);
        const BlockVerdict verdict = SendJudged(run, link, ProductAdditionsFile, n, sends, cause);
        if (verdict != BlockVerdict::Accepted)
            return Failed(run, ResultOf(verdict));
        bar.AddPartsComplete(1);
        run.progress.Moved(record.size());
    }
    run.progress.FinishFile();
    // A record cut short at the end is not sent, and the file counts as not gone through.
    if (!scan.cutShort)
        return UploadAccepted;
    cause = FileOutcome::Cause::Unsendable;
    return Failed(run, UploadNoReply);
}

QString UploadFileName(int kind) {
    switch (kind) {
        case ProductsFile:
            return WorkingFile::Products;
        case ProductAdditionsFile:
            return WorkingFile::ProductAdditions;
        case TextsFile:
            return WorkingFile::Texts;
        default:
            return {};
    }
}

void UploadJob(JobRun& run) {
    ServeTickedScales(run, ScaleOutcome::Job::Upload, UploadScale);
}

}  // namespace tarvonix
