#pragma once

#include <QElapsedTimer>

#include "jobs/JobView.h"

namespace tarvonix {

// Keeps a job's TransferProgress and tells the view of it: at once when a scale or a file begins
// or a file ends, otherwise at most every IntervalMs, so that a frame costs a sum and a look at
// the clock.
class ProgressReport {
public:
    static constexpr qint64 IntervalMs = 200;

    explicit ProgressReport(JobView& view) : view_(view) {}

    // Scale `number` of `count` (from 1), served one after another.
    void StartScale(int number, int count, const QString& item);
    // Scale file `kind`, of `totalBytes` when known (else -1).
    void StartFile(int kind, qint64 totalBytes);
    // `bytes` more of the file moved; `partsDone` of `partsTotal` blocks when the scale announced
    // them (a download), else the share of `totalBytes`.
    void Moved(qint64 bytes, qint64 partsDone = 0, qint64 partsTotal = 0) {
        progress_.bytes += bytes;
        partsDone_ = partsDone;
        partsTotal_ = partsTotal;
        if (shown_.isValid() && shown_.elapsed() < IntervalMs)
            return;
        Show();
    }
    // The file has ended, whole or not: what it got to is told at once.
    void FinishFile() { Show(); }
    // Scales served at once: `done` and `running` of `count`.
    void ScalesAtOnce(int done, int running, int count);
    // The job is over, or ended with an error: nothing is under way.
    void EndJob();

    const TransferProgress& Current() const { return progress_; }

private:
    void Show();

    JobView& view_;
    TransferProgress progress_;
    qint64 partsDone_ = 0;
    qint64 partsTotal_ = 0;
    QElapsedTimer shown_;
};

}  // namespace tarvonix
