#pragma once

#include <QString>

#include "data/ProgressBar.h"

namespace tarvonix {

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
};

}  // namespace tarvonix
