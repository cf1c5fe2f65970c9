/*
 * Turns the steps of a job into TransferProgress snapshots for the view; Show works out the
 * percentage anew from the block counts or bytes before each one it passes on.
 */
#include "jobs/ProgressReport.h"

#include <algorithm>

namespace tarvonix {

void ProgressReport::StartScale(int number, int count, const QString& item) {
    progress_ = TransferProgress{};
    progress_.scale = number;
    progress_.scaleCount = count;
    progress_.item = item;
    partsDone_ = partsTotal_ = 0;
    Show();
}

// The scale's number, count and item stay as StartScale set them; only the file's fields begin
// again.
void ProgressReport::StartFile(int kind, qint64 totalBytes) {
    progress_.kind = kind;
    progress_.bytes = 0;
    progress_.totalBytes = totalBytes;
    partsDone_ = partsTotal_ = 0;
    Show();
}

void ProgressReport::ScalesAtOnce(int done, int running, int count) {
    progress_ = TransferProgress{};
    progress_.atOnce = true;
    progress_.scaleCount = count;
    progress_.scalesDone = done;
    progress_.scalesRunning = running;
    Show();
}

void ProgressReport::EndJob() {
    progress_ = TransferProgress{};
    partsDone_ = partsTotal_ = 0;
    view_.ShowProgress(progress_);
}

void ProgressReport::Show() {
    progress_.percent = -1;
    // Announced blocks go before bytes: 2 of 3 blocks give 66. With neither total known, the
    // percentage stays -1.
    if (partsTotal_ > 0)
        progress_.percent = int(std::min<qint64>(100, partsDone_ * 100 / partsTotal_));
    else if (progress_.totalBytes > 0)
        progress_.percent =
            int(std::min<qint64>(100, progress_.bytes * 100 / progress_.totalBytes));
    else if (progress_.totalBytes == 0)
        progress_.percent = 100;  // an empty file is all there
    // Restarts the interval that Moved measures, so forced reports also put off the next periodic
    // one.
    shown_.start();
    view_.ShowProgress(progress_);
}

}  // namespace tarvonix
