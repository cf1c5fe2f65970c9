#pragma once

#include <QString>

#include "data/ProgressBar.h"
#include "link/FiberLoop.h"

namespace tarvonix {

struct ScaleOutcome;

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
    // The pauses of a scale served on a worker (a thread, or a fiber that lets the others run
    // meanwhile); a view that does not wait (the tests') may skip them.
    virtual void PauseWorker(int milliseconds) const { PauseHere(milliseconds); }
};

}  // namespace tarvonix
