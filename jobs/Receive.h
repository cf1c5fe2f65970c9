#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

#include "jobs/JobRun.h"
#include "jobs/ReceiveFile.h"

namespace tarvonix {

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
