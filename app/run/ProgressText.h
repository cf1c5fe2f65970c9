#pragma once

#include <QString>

#include "jobs/JobView.h"

namespace tarvonix {

// How far a job has got, in the run's language, as the window and the console show it beside the
// state text: "scale 2 of 5 · 127.0.0.2 (KAV) · file 8: 45 % (4.5 MB)", or for scales served at
// once "scales: 3 of 60 done, 4 under way".
QString ProgressText(const TransferProgress& progress);

// A size for the eye: bytes, whole kilobytes, or megabytes to a tenth (1024 to the next unit).
QString SizeText(qint64 bytes);

}  // namespace tarvonix
