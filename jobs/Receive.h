#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

#include "jobs/JobRun.h"

namespace tarvonix {

class ScaleLink;

// Reads file `fileNumber` (1 to 11) out of the scale block by block. The file is Received when
// every block the first reply announced arrived (for a count of 0: when the scale answered "F"
// naming this file after the last one), Absent when the scale answered "F" naming this file at
// once, and otherwise Incomplete: a missing, short, malformed or unsound reply, or one for another
// file, block or block count, ends it.
// A whole file replaces its local file (the name every scale's reading of it shares) and, for a
// scale named by `scalePart` (fit for a file name), is kept as that scale's own copy too
// (ScaleCopyName; the sales get theirs from their export). What came of an incomplete one is kept
// only under IncompleteName of that copy's name, and its local file stays as it was. Throws
// FileError when a file cannot be written.
FileOutcome ReceiveFile(JobRun& run,
                        ScaleLink& link,
                        int fileNumber,
                        int waitMs,
                        const QString& scalePart = {});
// The same into `received`, which tells how far the reception got also when it throws.
void ReceiveFile(JobRun& run,
                 ScaleLink& link,
                 int fileNumber,
                 int waitMs,
                 FileOutcome& received,
                 const QString& scalePart = {});

// The state line for kind `kind` when the scale says, in a sound reply, that it has no such file.
QString NotFoundText(int kind);
// The state line that ends a scale's download: `whole` when nothing of it fell short.
QString DownloadEndText(bool whole);

// The download job: the READ kinds out of every ticked scale, products and sales converted. A
// conversion that failed raises its error after the last scale.
void DownloadJob(JobRun& run);

// The erase job: one command 129 per ERASE kind in every ticked scale.
void EraseJob(JobRun& run);

}  // namespace tarvonix
