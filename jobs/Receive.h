#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

#include "jobs/JobRun.h"

namespace tarvonix {

class ScaleLink;

// Reads file `fileNumber` (1 to 11) out of the scale block by block into its local file, which
// replaces the old one once the reception has ended. The file is Received when every block the
// first reply announced arrived (for a count of 0: when the scale answered "F" after the last
// one), Absent when the scale answered "F" at once, and otherwise Incomplete: a missing, short,
// malformed or "F" reply, or one for another file, block or block count, ends it, and what
// arrived before stays. Throws FileError when the file cannot be written.
FileOutcome ReceiveFile(JobRun& run, ScaleLink& link, int fileNumber, int waitMs);
// The same into `received`, which tells how far the reception got also when it throws.
void ReceiveFile(JobRun& run, ScaleLink& link, int fileNumber, int waitMs, FileOutcome& received);

// The download job: the READ kinds out of every ticked scale, products and sales converted. A
// conversion that failed raises its error after the last scale.
void DownloadJob(JobRun& run);

// The erase job: one command 129 per ERASE kind in every ticked scale.
void EraseJob(JobRun& run);

}  // namespace tarvonix
