#pragma once

#include "jobs/JobRun.h"
#include "jobs/ScaleSession.h"

namespace tarvonix {

// Serves the ticked scales of `run` up to `run.parallel` at a time, each on a worker thread with
// its own link and exactly the frames, waits and pauses it gets when served alone. The calling
// thread keeps the view: it shows how many scales are done (JobView::ShowScalesServed), lets
// events run and passes a stop on to the workers, which start no further scale once one is asked
// for or an error has ended a scale's work.
//
// What a scale receives goes to a folder of its own; once every scale has finished, the folders
// are moved into the working folder in list order, so the files left are those a run one after
// another leaves. Outcomes are recorded in list order; a file error is raised as it would have
// been, the first in list order, once every scale has finished and its files are in place.
//
// A serial scale opens a port of its own (the process's port is closed first, so that it holds
// none of them) and closes it when it is done: scales on different ports are served at once,
// two items on one port take turns.
void ServeAtOnce(JobRun& run, ScaleOutcome::Job job, const ScaleWork& work);

}  // namespace tarvonix
