#pragma once

#include <QString>
#include <initializer_list>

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

// Of `names`, the first that a new reading may not take (JobRun::NameHeld); empty for none.
QString HeldAmong(const JobRun& run, std::initializer_list<QString> names);
// A whole reading kept beside `held`, a file another program holds open: told with its holder,
// and its erase withheld.
void NoteHeld(const JobRun& run, FileOutcome& file, const QString& held);

}  // namespace tarvonix
