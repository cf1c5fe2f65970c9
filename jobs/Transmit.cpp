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

// Sends the request up to `sends` times while its reply has fewer than 6 bytes; judges the last.
BlockVerdict SendJudged(JobRun& run, ScaleLink& link, qsizetype parameterCount, int sends) {
    BlockVerdict verdict = BlockVerdict::NoReply;
    for (int i = 0; i < sends && verdict == BlockVerdict::NoReply; ++i)
        verdict = JudgeBlockWriteReply(Exchange(run, link, CommandWriteBlock, parameterCount));
    return verdict;
}

int Failed(JobRun& run, int result) {
    run.view.Bar().SetVisible(false);
    return result;
}

// Whole records of a products file, each 6 bytes plus the count in its bytes 4-5. Counts them
// and tells whether the file ends inside one.
struct RecordScan {
    qint64 records = 0;
    bool cutShort = false;
};

RecordScan ScanRecords(const QByteArray& bytes) {
    RecordScan scan;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 6) {
            scan.cutShort = true;
            break;
        }
        const qsizetype length = 6 + (quint8(bytes[at + 4]) | quint8(bytes[at + 5]) << 8);
        if (bytes.size() - at < length) {
            scan.cutShort = true;
            break;
        }
        ++scan.records;
        at += length;
    }
    return scan;
}

// What came of one uploaded file, with its size and whole records.
void NoteFile(const JobRun& run, ScaleOutcome& outcome, int kind, int result) {
    const QString path = WorkingFilePath(run.workingFolder, UploadFileName(kind));
    FileOutcome file(
        kind, result == UploadAccepted ? FileOutcome::Status::Sent : FileOutcome::Status::Failed);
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
    const auto upload = [&](const QString& name, int kind, const auto& send) {
        if (run.view.StopRequested() || !WorkingFileExists(run.workingFolder, name))
            return;
        if (link.IsBroken()) {
            outcome.files << FileOutcome::LinkEnded(kind);
            if (shortfall == UploadAccepted)
                shortfall = UploadNoReply;
            return;
        }
        const int result = send();
        NoteFile(run, outcome, kind, result);
        if (kind != TextsFile)
            verdict = result;
        if (result != UploadAccepted && shortfall == UploadAccepted)
            shortfall = result;
    };
    upload(WorkingFile::Products, ProductsFile, [&] {
        return UploadBlocks(run, link, WorkingFile::Products, ProductsFile, pace.productSends,
                            true);
    });
    upload(WorkingFile::ProductAdditions, ProductAdditionsFile, [&] {
        return UploadRecords(run, link, WorkingFile::ProductAdditions, pace.productSends);
    });
    upload(WorkingFile::Texts, TextsFile, [&] {
        return UploadBlocks(run, link, WorkingFile::Texts, TextsFile, 1, pace.textsNeedReply);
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
                 bool replyRequired) {
    QFile file(WorkingFilePath(run.workingFolder, fileName));
    if (!file.open(QIODevice::ReadOnly))
        return UploadNoReply;
    const qint64 blocks = (file.size() + BlockSize - 1) / BlockSize;
    ProgressBar& bar = run.view.Bar();
    bar.SetVisible(true);
    bar.SetPartsComplete(0);
    bar.SetTotalParts(blocks);
    if (blocks > MaxBlocks)
        return Failed(run, UploadNoReply);

    for (qint64 block = 1; !file.atEnd(); ++block) {
        const QByteArray data = file.read(BlockSize);
        if (data.isEmpty())
            return Failed(run, UploadNoReply);  // the file shrank or cannot be read
        const qsizetype n = PutWriteBlockRequest(fileNumber, quint16(blocks), quint16(block),
                                                 quint16(data.size()), data);
        const BlockVerdict verdict = SendJudged(run, link, n, sends);
        if (verdict != BlockVerdict::Accepted &&
            (replyRequired || verdict != BlockVerdict::NoReply))
            return Failed(run, int(verdict));
        bar.AddPartsComplete(1);
    }
    return UploadAccepted;
}

int UploadRecords(JobRun& run, ScaleLink& link, const QString& fileName, int sends) {
    QFile file(WorkingFilePath(run.workingFolder, fileName));
    if (!file.open(QIODevice::ReadOnly))
        return UploadNoReply;
    // Records are at most 4097 bytes as the import writes them; the file is read whole.
    const QByteArray bytes = file.readAll();
    const RecordScan scan = ScanRecords(bytes);
    ProgressBar& bar = run.view.Bar();
    bar.SetVisible(true);
    bar.SetPartsComplete(0);
    bar.SetTotalParts(scan.records);

    qsizetype at = 0;
    for (qint64 record = 0; record < scan.records; ++record) {
        const qsizetype length = 6 + (quint8(bytes[at + 4]) | quint8(bytes[at + 5]) << 8);
        if (length > MaxRecordInFrame)
            return Failed(run, UploadNoReply);
        const qsizetype n = PutWriteBlockRequest(ProductAdditionsFile, 1, 1, quint16(length),
                                                 QByteArrayView(bytes).sliced(at, length));
        const BlockVerdict verdict = SendJudged(run, link, n, sends);
        if (verdict != BlockVerdict::Accepted)
            return Failed(run, int(verdict));
        bar.AddPartsComplete(1);
        at += length;
    }
    // A record cut short at the end is not sent, and the file counts as not gone through.
    return scan.cutShort ? Failed(run, UploadNoReply) : UploadAccepted;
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
