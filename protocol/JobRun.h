#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "data/RegionalSettings.h"
#include "data/RunError.h"
#include "link/TcpLink.h"
#include "protocol/JobView.h"

namespace tarvonix {

// What happened to one file of a download or one kind of an erase on one scale.
struct FileOutcome {
    enum class Status {
        Received,    // every announced block arrived
        Incomplete,  // the reception ended before the last block: `blocks` of `blockCount`
        Absent,      // the scale says it has no such file: a valid answer
        Skipped,     // a kind that names no scale file
        Erased,      // the erase command was answered
        Unanswered,  // the erase command got no reply: not known to be erased
        Kept,        // the erase was withheld: the kind was not read completely from this scale
        Sent,        // an uploaded file went through
        Failed,      // an uploaded file was refused, or got no usable reply: `error` says which
    };
    FileOutcome(int fileKind = 0, Status fileStatus = Status::Absent)
        : kind(fileKind), status(fileStatus) {}

    int kind = 0;
    Status status = Status::Absent;
    qint64 bytes = 0;     // received
    int blocks = 0;       // blocks received
    int blockCount = -1;  // blocks the scale announced; -1 when no block arrived
    qint64 records = -1;  // whole records of products, messages or sales; -1 for other files
    // Why what arrived was not saved (a conversion or a rename that failed); empty when it was.
    QString error;

    // Whether this file leaves the run short of what it was asked.
    bool Shortfall() const {
        return !error.isEmpty() || status == Status::Incomplete || status == Status::Skipped ||
               status == Status::Unanswered || status == Status::Kept || status == Status::Failed;
    }
    // Whether what the scale holds of this kind is now saved here, or there was nothing to save.
    bool Saved() const {
        return error.isEmpty() && (status == Status::Received || status == Status::Absent);
    }
    // "file 8 received 3050 bytes", "file 8 incomplete: 2 of 3 blocks", "file 8 kept: not read
    // completely", with the error that kept it from being saved.
    QString Text() const;
};

// What one job did for one ticked scale.
struct ScaleOutcome {
    enum class Job { Upload, Download, Erase };
    Job job = Job::Upload;
    QString item;
    bool reached = false;
    int uploadVerdict = -1;  // 0 success, above 0 an error; -1 when not reached
    QString error;           // why it was not reached
    QList<FileOutcome> files;

    bool Shortfall() const;
    // One line: the item, the job and what came of it.
    QString Text() const;
};

// The state the transfer jobs share within one run: the scales as the list gives them, what the
// command line asks of them, and what came of it.
struct JobRun {
    JobRun(QString folder, RegionalSettings regional, JobView& jobView)
        : workingFolder(std::move(folder)), settings(std::move(regional)), view(jobView) {}

    QString workingFolder;
    RegionalSettings settings;
    JobView& view;

    // The scales found, index-aligned: address, list item text, whether the item is ticked.
    QStringList ScaleAddresses;
    QStringList ItemTexts;
    QList<bool> Ticked;

    QList<int> ReadKinds;
    QList<int> EraseKinds;
    QByteArray ReadDateText;                  // as the command line gave it
    std::array<quint8, 6> TransactionDate{};  // set by the download job from ReadDateText

    quint16 scalePort = ScalePort;

    QList<ScaleOutcome> outcomes;
    // The first conversion of a downloaded file that failed; the download job raises it once
    // every scale has been served.
    std::optional<RunError> conversionError;

    // Adds a scale to the list, as the scale list does.
    void AddScale(const QString& address, const QString& itemText, bool ticked = true) {
        ScaleAddresses << address;
        ItemTexts << itemText;
        Ticked << ticked;
    }
};

// The host of a network scale's item: its text up to the first blank.
QString HostFromItem(const QString& itemText);

}  // namespace tarvonix
