#include "protocol/Receive.h"

#include <QFile>

#include "data/DateTimeFormat.h"
#include "data/Exports.h"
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

// Converts a file that arrived. A conversion that fails (a reception that ended inside a
// record, a field the export refuses) must not keep the other kinds and scales from being
// served: its error is kept, and the job raises the first one when every scale has been served.
template <typename Export>
void Convert(JobRun& run, Export exportFile) {
    try {
        exportFile();
    } catch (const RunError& error) {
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
    qint64 result = 0;
    for (const int kind : run.ReadKinds) {
        FileOutcome file{kind, FileOutcome::Status::Skipped};
        if (!IsScaleFile(kind)) {
            outcome.files << file;
            continue;
        }
        if (kind == TransactionsKind)
            SendTransactionDate(run, link);
        result = ReceiveFile(run, link, kind, pace.receiveWaitMs);
        file.bytes = result;
        file.status = result > 0 ? FileOutcome::Status::Received : FileOutcome::Status::Absent;
        outcome.files << file;
        if (kind == ProductsKind) {
            if (result == 0)
                Show(run, QStringLiteral("База товаров в весах не найдена"), NotFoundPause);
            else
                Convert(run, [&] { ExportProducts(run.workingFolder, run.settings); });
        } else if (kind == TransactionsKind) {
            if (result == 0)
                Show(run, QStringLiteral("Файл транзакций в весах не найден"), NotFoundPause);
            else
                Convert(run, [&] { ExportTransactions(run.workingFolder, suffix, run.settings); });
        } else if (result == 0) {
            Show(run, QStringLiteral("Файл в весах не найден"), NotFoundPause);
        }
    }
    outcome.reached = true;
    return result;
}

// Tells of the last READ kind only, after the link is closed.
void ShowDownloadDone(JobRun& run, qint64 lastResult) {
    if (lastResult > 0)
        Show(run, QStringLiteral("Получение данных завершено"), 1000);
}

void EraseScale(JobRun& run,
                ScaleLink& link,
                const QString& itemText,
                const LinkPace& pace,
                ScaleOutcome& outcome) {
    Show(run, QStringLiteral("Стирание файлов в весах: ") + itemText, pace.stepPause);
    for (const int kind : run.EraseKinds) {
        if (!IsScaleFile(kind)) {
            outcome.files << FileOutcome{kind, FileOutcome::Status::Skipped};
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

qint64 ReceiveFile(JobRun& run, ScaleLink& link, int fileNumber, int waitMs) {
    const char* name = ScaleFileName(fileNumber);
    if (!name)
        return 0;
    QFile file(WorkingFilePath(run.workingFolder, QString::fromLatin1(name)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw RunError::FromText(
            QStringLiteral("%1: \"%2\"").arg(file.errorString(), file.fileName()));

    ProgressBar& bar = run.view.Bar();
    bar.SetPartsComplete(0);
    qint64 total = 0;
    for (quint32 block = 1;; ++block) {
        PutReadBlockRequest(quint8(fileNumber), quint16(block));
        SendFrame(link, CommandReadBlock, 5);
        const QByteArray answer = AwaitReply(link, waitMs);
        if (answer.isEmpty())
            link.EndExchange();
        const BlockReadReply reply = JudgeBlockReadReply(answer);
        if (reply.status != BlockReadStatus::Block)
            break;
        bar.SetTotalParts(reply.blockCount);
        // Written block by block, so the file holds exactly the blocks that arrived.
        if (file.write(reply.data) != reply.data.size() || !file.flush())
            throw RunError::FromText(
                QStringLiteral("%1: \"%2\"").arg(file.errorString(), file.fileName()));
        total += reply.data.size();
        bar.AddPartsComplete(1);
        run.view.ProcessEvents();
        // A scale that never ends the file stops at the last block number there is.
        if (block == reply.blockCount || block == 0xFFFF)
            break;
    }
    file.close();
    return total;
}

qint64 ReceiveFileTcp(JobRun& run, TcpLink& tcp, int fileNumber) {
    return ReceiveFile(run, tcp, fileNumber, NetworkPace.receiveWaitMs);
}

qint64 ReceiveFileSerial(JobRun& run, int fileNumber) {
    SerialLink link;
    return ReceiveFile(run, link, fileNumber, SerialPace.receiveWaitMs);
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
    ScaleOutcome outcome{ScaleOutcome::Job::Download, itemText, false, -1, {}};
    if (!OpenSerialScale(run, itemText)) {
        run.outcomes << outcome;
        return false;
    }
    SerialLink link;
    ShowDownloadDone(run, DownloadScale(run, link, itemText, itemText, SerialPace, outcome));
    run.outcomes << outcome;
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
        ScaleOutcome outcome{ScaleOutcome::Job::Download, itemText, false, -1, {}};
        TcpLink tcp;
        if (ConnectNetworkScale(run, itemText, tcp)) {
            const qint64 last =
                DownloadScale(run, tcp, itemText, HostFromItem(itemText), NetworkPace, outcome);
            tcp.Close();
            ShowDownloadDone(run, last);
        }
        run.outcomes << outcome;
    });
    if (run.conversionError)
        throw *run.conversionError;
}

bool EraseSerialScale(JobRun& run, const QString& itemText) {
    ScaleOutcome outcome{ScaleOutcome::Job::Erase, itemText, false, -1, {}};
    if (!OpenSerialScale(run, itemText)) {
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
        ScaleOutcome outcome{ScaleOutcome::Job::Erase, itemText, false, -1, {}};
        TcpLink tcp;
        if (ConnectNetworkScale(run, itemText, tcp)) {
            EraseScale(run, tcp, itemText, NetworkPace, outcome);
            tcp.Close();
            Show(run, QStringLiteral("Стирание файлов завершено"), 1000);
        }
        run.outcomes << outcome;
    });
}

}  // namespace tarvonix
