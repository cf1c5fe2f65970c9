#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

#include "data/RegionalSettings.h"
#include "protocol/JobRun.h"

namespace tarvonix {

class ScaleLink;
class TcpLink;

// Reads file `fileNumber` (1 to 11) out of the scale block by block into its local file, which
// replaces the old one once the reception has ended. The file is Received when every block the
// first reply announced arrived (for a count of 0: when the scale answered "F" after the last
// one), Absent when the scale answered "F" at once, and otherwise Incomplete: a missing, short,
// malformed or "F" reply, or one for another file, block or block count, ends it, and what
// arrived before stays. Throws FileError when the file cannot be written.
FileOutcome ReceiveFile(JobRun& run, ScaleLink& link, int fileNumber, int waitMs);
// The same into `received`, which tells how far the reception got also when it throws.
void ReceiveFile(JobRun& run, ScaleLink& link, int fileNumber, int waitMs, FileOutcome& received);
qint64 ReceiveFileTcp(JobRun& run, TcpLink& tcp, int fileNumber);
qint64 ReceiveFileSerial(JobRun& run, int fileNumber);

// The download job: the READ kinds out of every ticked scale, products and sales converted. A
// conversion that failed raises its error after the last scale.
void DownloadJob(JobRun& run);
bool DownloadSerialScale(JobRun& run, const QString& itemText);
// The date and time that precede the transactions file.
void SendTransactionDateTcp(JobRun& run, TcpLink& tcp);
void SendTransactionDateSerial(JobRun& run);

// The six date bytes of a READ 8 argument: zeros for "0" or nothing; nullopt when it is not a
// date and time in the regional formats.
std::optional<std::array<quint8, 6>> TransactionDateFromText(const QByteArray& text,
                                                             const RegionalSettings& settings);
// The error for an argument that TransactionDateFromText refuses.
QByteArray InvalidDateMessage(const QByteArray& text);

// The erase job: one command 129 per ERASE kind in every ticked scale.
void EraseJob(JobRun& run);
bool EraseSerialScale(JobRun& run, const QString& itemText);

}  // namespace tarvonix
