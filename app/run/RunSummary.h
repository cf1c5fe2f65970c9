#pragma once

#include <QList>
#include <QString>

#include "jobs/JobRun.h"

namespace tarvonix {

class ProgramRun;

// One line of the summary a run that fell short leaves on screen: a scale and a job, or an
// error of the run (no scale then).
struct SummaryLine {
    QString scale;  // the scale's address and label, as the list shows it
    QString job;
    QString result;  // what was done, and for a shortfall why
    bool shortfall = false;
    QString advice;  // for a shortfall, what to do next
};

// One scale's outcome of one job.
SummaryLine SummaryLineOf(const ScaleOutcome& outcome);
// Every outcome of the run, with a line for each ticked scale a job did not come to, the run's
// errors and whether the user stopped it: those last first, then the shortfalls grouped by
// scale in list order, then the rest, each group in job order.
QList<SummaryLine> SummaryLines(const ProgramRun& run);

}  // namespace tarvonix
