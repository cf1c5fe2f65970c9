#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "jobs/JobView.h"

namespace tarvonix {

// What the run needs of a front end beyond what the jobs need: the window and the console each
// implement it, and so do the tests.
class RunView : public JobView {
public:
    // The scales found, as the check list shows them; called whether or not the list is shown.
    virtual void ListScales(const QStringList& items) { (void)items; }
    // The small form: state text and progress bar only.
    virtual void ShowSmall() = 0;
    // The large form with the check list of `items`, ticked as `ticks` says, waiting for OK; the
    // front end asks for the choice in its own words.
    virtual void ShowScaleList(const QStringList& items, const QList<bool>& ticks) = 0;
    // A run without jobs: the scales found, for a look only; the front end stays until the user
    // closes it.
    virtual void ShowScalesFound(const QStringList& items) { (void)items; }
    // A WRITE file that is gone when its conversion begins.
    virtual void ShowFileMissing(const QString& path) = 0;
    // The list's items as they are ticked now (the user may have changed them).
    virtual QList<bool> Ticks() const = 0;
    // The large form with the state text in red and the possible causes.
    virtual void ShowNoScalesFound() = 0;
    // Blocks until `done` returns true. A window keeps painting meanwhile but takes no input.
    virtual void WaitUntil(const std::function<bool()>& done) = 0;
    // The run is over: the front end ends once the handler in progress returns.
    virtual void Terminate() = 0;
};

}  // namespace tarvonix
