#pragma once

#include <QString>
#include <QThread>

#include "data/ProgressBar.h"

namespace tarvonix {

struct ScaleOutcome;

// How far a job has got, told beside its state text.
struct TransferProgress {
    // Served one after another: the scale's place among the scales the job serves (from 1), and
    // its item.
    int scale = 0;
    int scaleCount = 0;
    QString item;
    // The scale file under way; 0 before the first.
    int kind = 0;
    qint64 bytes = 0;        // of the file, moved so far
    qint64 totalBytes = -1;  // the file's size when known before it is moved (an upload)
    int percent = -1;        // how far the file has got; -1 when the scale gave no block count
    // Served at once: how many of the `scaleCount` scales have finished and how many are under
    // way; no scale of its own is named.
    bool atOnce = false;
    int scalesDone = 0;
    int scalesRunning = 0;
};

// How a job shows itself: the window, the console and the tests each implement this. A job never
// touches a widget.
class JobView {
public:
    virtual ~JobView() = default;

    // Sets the state text and lets pending events run.
    virtual void ShowMessage(const QString& text) = 0;
    // The fixed pause that follows a message; the program sleeps, tests may go faster.
    virtual void Pause(int milliseconds) = 0;
    // Lets pending events run, so the window stays painted while frames go out.
    virtual void ProcessEvents() = 0;
    virtual ProgressBar& Bar() = 0;
    // How far the job has got; told at most a few times a second, and at once when a scale or a
    // file begins or a file ends.
    virtual void ShowProgress(const TransferProgress& progress) { (void)progress; }
    // True once the user asked to stop: the run ends after the current scale.
    virtual bool StopRequested() const { return false; }

    // Scales served at once (ServeAtOnce) call only these, from the thread that runs the job.
    // `done` of `total` scales have finished, `finished` the one that just did (none at the
    // start); `state` is the job's state text. Shows "state: done из total" and the bar counts
    // finished scales.
    virtual void ShowScalesServed(const QString& state,
                                  int done,
                                  int total,
                                  const ScaleOutcome* finished) {
        (void)finished;
        ShowMessage(QStringLiteral("%1: %2 из %3").arg(state).arg(done).arg(total));
        Bar().SetVisible(true);
        Bar().SetTotalParts(total);
        Bar().SetPartsComplete(done);
    }
    // Scales served one after another: the job's work on one scale is over and fell short, as
    // `outcome` says.
    virtual void ShowShortfall(const ScaleOutcome& outcome) { (void)outcome; }
    // The pauses of a scale served on a worker thread; a view that does not wait (the tests')
    // may skip them.
    virtual void PauseWorker(int milliseconds) const { QThread::msleep(ulong(milliseconds)); }
};

}  // namespace tarvonix
