#include "protocol/Receive.h"

#include <QScopeGuard>

#include "data/DateTimeFormat.h"
#include "data/Exports.h"
#include "data/FileIO.h"
#include "data/ProductRecord.h"
#include "data/RunError.h"
#include "data/WorkingFiles.h"
#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "protocol/RequestBuffer.h"
#include "protocol/ScaleCommands.h"
#include "protocol/ScaleExchange.h"
#include "protocol/ScaleFileNames.h"
#include "protocol/ScaleReply.h"
#include "protocol/ScaleSession.h"

namespace tarvonix {
namespace {

constexpr int ProductsKind = 1;
constexpr int TransactionsKind = 8;
constexpr int NotFoundPause = 1000;

bool IsScaleFile(int kind) {
    return ScaleFileName(kind) != nullptr;
}

void SendTransactionDate(JobRun& run, ScaleLink& link) {
    ProgressBar& bar = run.view.Bar();
    bar.SetPartsComplete(0);
    bar.SetTotalParts(1);
    // The count field says 1 although six date bytes follow: the scales read it so.
    Exchange(run, link, CommandWriteBlock, PutWriteBlockRequest(0, 1, 1, 1, run.TransactionDate));
    bar.AddPartsComplete(1);
}

// The whole records of a received file of products, messages or sales; -1 for other files.
qint64 WholeRecords(const JobRun& run, int kind, qint64 bytes) {
    if (kind == 8 || kind == 11)
        return bytes / SaleSize;
    if (kind == 1 || kind == 9 || kind == 5)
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

// Returns what the last READ kind received. The suffix of a scale's transactions files is its
// address on the network, its whole item on a serial line.
qint64 DownloadScale(JobRun& run,
                     ScaleLink& link,
                     const QString& itemText,
                     const QString& suffix,
                     const LinkPace& pace,
                     ScaleOutcome& outcome) {
    Show(run, QStringLiteral("Получение данных от весов: ") + itemText, pace.stepPause);
    outcome.reached = true;
    qint64 result = 0;
    for (const int kind : run.ReadKinds) {
        // A stop asked for ends the run after the file under way.
        if (run.view.StopRequested())
            break;
        if (!IsScaleFile(kind)) {
            outcome.files << FileOutcome{kind, FileOutcome::Status::Skipped};
            continue;
        }
        if (kind == TransactionsKind)
            SendTransactionDate(run, link);
        FileOutcome file{kind, FileOutcome::Status::Incomplete};
        try {
            ReceiveFile(run, link, kind, pace.receiveWaitMs, file);
            result = file.bytes;
            file.records = WholeRecords(run, kind, file.bytes);
            // Whatever came is converted, also when the file is incomplete: its outcome says so.
            if (kind == ProductsKind) {
                if (result == 0)
                    Show(run, QStringLiteral("База товаров в весах не найдена"), NotFoundPause);
                else
                    Convert(run, file, [&] { ExportProducts(run.workingFolder, run.settings); });
            } else if (kind == TransactionsKind) {
                if (result == 0)
                    Show(run, QStringLiteral("Файл транзакций в весах не найден"), NotFoundPause);
                else
                    Convert(run, file,
                            [&] { ExportTransactions(run.workingFolder, suffix, run.settings); });
            } else if (result == 0) {
                Show(run, QStringLiteral("Файл в весах не найден"), NotFoundPause);
            }
        } catch (const FileError& error) {
            file.error = error.DetailedText();
            outcome.files << file;
            throw;
        }
        outcome.files << file;
    }
    return result;
}

// Tells of the last READ kind only, after the link is closed.
void ShowDownloadDone(JobRun& run, qint64 lastResult) {
    if (lastResult > 0)
        Show(run, QStringLiteral("Получение данных завершено"), 1000);
}

// Whether kind `kind` may be erased in the scale of `itemText`: when the run also reads that
// kind, only once every reading of it from this scale was received whole (or the scale has no
// such file) and saved. Sales that were not saved here must stay in the scale.
bool MayErase(const JobRun& run, const QString& itemText, int kind) {
    if (!run.ReadKinds.contains(kind))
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

void EraseScale(JobRun& run,
                ScaleLink& link,
                const QString& itemText,
                const LinkPace& pace,
                ScaleOutcome& outcome) {
    Show(run, QStringLiteral("Стирание файлов в весах: ") + itemText, pace.stepPause);
    for (const int kind : run.EraseKinds) {
        if (run.view.StopRequested())
            break;
        if (!IsScaleFile(kind)) {
            outcome.files << FileOutcome{kind, FileOutcome::Status::Skipped};
            continue;
        }
        if (!MayErase(run, itemText, kind)) {
            outcome.files << FileOutcome{kind, FileOutcome::Status::Kept};
            continue;
        }
        // What the reply says is not looked at; without one the kind is not known to be erased.
        const bool answered =
            !Exchange(run, link, CommandErase, PutEraseRequest(FileMask(kind))).isEmpty();
        outcome.files << FileOutcome{
            kind, answered ? FileOutcome::Status::Erased : FileOutcome::Status::Unanswered};
    }
    outcome.reached = true;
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

qint64 ReceiveFileTcp(JobRun& run, TcpLink& tcp, int fileNumber) {
    return ReceiveFile(run, tcp, fileNumber, NetworkPace.receiveWaitMs).bytes;
}

qint64 ReceiveFileSerial(JobRun& run, int fileNumber) {
    SerialLink link;
    return ReceiveFile(run, link, fileNumber, SerialPace.receiveWaitMs).bytes;
}

QByteArray InvalidDateMessage(const QByteArray& text) {
    return "'" + text + "' is not a valid date and time";
}

std::optional<std::array<quint8, 6>> TransactionDateFromText(const QByteArray& text,
                                                             const RegionalSettings& settings) {
    std::array<quint8, 6> bytes{};
    if (text.isEmpty() || text == "0")
        return bytes;
    const DateTimeFormat format(settings.shortDateFormat, settings.longTimeFormat);
    const auto fields = format.Parse(std::string_view(text.constData(), size_t(text.size())));
    if (!fields)
        return std::nullopt;
    bytes = {quint8(fields->year % 100), quint8(fields->month),  quint8(fields->day),
             quint8(fields->hour),       quint8(fields->minute), quint8(fields->second)};
    return bytes;
}

void SendTransactionDateTcp(JobRun& run, TcpLink& tcp) {
    SendTransactionDate(run, tcp);
}

void SendTransactionDateSerial(JobRun& run) {
    SerialLink link;
    SendTransactionDate(run, link);
}

bool DownloadSerialScale(JobRun& run, const QString& itemText) {
    ScaleOutcome outcome{ScaleOutcome::Job::Download, itemText, false, -1, {}, {}};
    if (!OpenSerialScale(run, itemText, outcome.error)) {
        run.outcomes << outcome;
        return false;
    }
    SerialLink link;
    // Recorded also when a file error ends the job here, so the run can tell what came of it.
    const auto record = qScopeGuard([&] { run.outcomes << outcome; });
    ShowDownloadDone(run, DownloadScale(run, link, itemText, itemText, SerialPace, outcome));
    return true;
}

void DownloadJob(JobRun& run) {
    const auto date = TransactionDateFromText(run.ReadDateText, run.settings);
    if (!date)
        throw RunError(InvalidDateMessage(run.ReadDateText));
    run.TransactionDate = *date;
    run.conversionError.reset();

    ForEachTickedScale(run, [&](const QString& itemText) {
        if (IsSerialItem(itemText)) {
            DownloadSerialScale(run, itemText);
            return;
        }
        ScaleOutcome outcome{ScaleOutcome::Job::Download, itemText, false, -1, {}, {}};
        const auto record = qScopeGuard([&] { run.outcomes << outcome; });
        TcpLink tcp;
        if (ConnectNetworkScale(run, itemText, tcp, outcome.error)) {
            const qint64 last =
                DownloadScale(run, tcp, itemText, HostFromItem(itemText), NetworkPace, outcome);
            tcp.Close();
            ShowDownloadDone(run, last);
        }
    });
    if (run.conversionError)
        throw *run.conversionError;
}

bool EraseSerialScale(JobRun& run, const QString& itemText) {
    ScaleOutcome outcome{ScaleOutcome::Job::Erase, itemText, false, -1, {}, {}};
    if (!OpenSerialScale(run, itemText, outcome.error)) {
        run.outcomes << outcome;
        return false;
    }
    SerialLink link;
    EraseScale(run, link, itemText, SerialPace, outcome);
    Show(run, QStringLiteral("Стирание файлов завершено"), 1000);
    run.outcomes << outcome;
    return true;
}

void EraseJob(JobRun& run) {
    ForEachTickedScale(run, [&](const QString& itemText) {
        if (IsSerialItem(itemText)) {
            EraseSerialScale(run, itemText);
            return;
        }
        ScaleOutcome outcome{ScaleOutcome::Job::Erase, itemText, false, -1, {}, {}};
        TcpLink tcp;
        if (ConnectNetworkScale(run, itemText, tcp, outcome.error)) {
            EraseScale(run, tcp, itemText, NetworkPace, outcome);
            tcp.Close();
            Show(run, QStringLiteral("Стирание файлов завершено"), 1000);
        }
        run.outcomes << outcome;
    });
}

}  // namespace tarvonix
