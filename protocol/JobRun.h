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

// What happened to one file of a download or one kind of an erase on one scale. An erase that
// got no reply is Missing.
struct FileOutcome {
    enum class Status { Received, Missing, Skipped, Erased };
    int kind = 0;
    Status status = Status::Missing;
    qint64 bytes = 0;  // received
};

// What one job did for one ticked scale.
struct ScaleOutcome {
    enum class Job { Upload, Download, Erase };
    Job job = Job::Upload;
    QString item;
    bool reached = false;
    int uploadVerdict = -1;  // 0 success, above 0 an error; -1 when not reached
    QList<FileOutcome> files;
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
