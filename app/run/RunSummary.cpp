#include "app/run/RunSummary.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

#include "app/run/ProgramRun.h"
#include "jobs/ScaleSession.h"

namespace tarvonix {
namespace {

// The advice of work that a stop or an error left undone.
QString RunAgain() {
    return QCoreApplication::translate("Outcome", "run again to finish the work");
}

}  // namespace

SummaryLine SummaryLineOf(const ScaleOutcome& outcome) {
    SummaryLine line{
        outcome.item, JobState(outcome.job), {}, outcome.Shortfall(), outcome.Advice().Shown()};
    if (!outcome.reached) {
        line.result = QCoreApplication::translate("RunSummary", "нет связи с весами");
        if (!outcome.error.isEmpty())
            line.result += QStringLiteral(": ") + outcome.error.Shown();
        return line;
    }
    QStringList parts;
    for (const FileOutcome& file : outcome.files)
        parts << file.Text();
    if (parts.isEmpty())
        parts << (line.shortfall
                      ? QCoreApplication::translate("RunSummary", "ошибка передачи данных")
                      : QCoreApplication::translate("RunSummary", "выполнено"));
    line.result = parts.join(QStringLiteral("; "));
    return line;
}

QList<SummaryLine> SummaryLines(const ProgramRun& run) {
    const JobRun& jobs = run.Jobs();
    QList<SummaryLine> lines;
    QList<ScaleOutcome::Job> planned;
    if (run.JobsStarted()) {
        if (jobs.plan.upload)
            planned << ScaleOutcome::Job::Upload;
        if (jobs.plan.Downloads())
            planned << ScaleOutcome::Job::Download;
        if (jobs.plan.Erases())
            planned << ScaleOutcome::Job::Erase;
    }
    QList<bool> told(jobs.outcomes.size(), false);
    for (const ScaleOutcome::Job job : planned) {
        for (qsizetype index = 0; index < jobs.scales.size(); ++index) {
            const ScaleEntry& scale = jobs.scales[index];
            if (!scale.ticked)
                continue;
            qsizetype found = -1;
            for (qsizetype i = 0; i < jobs.outcomes.size() && found < 0; ++i) {
                if (jobs.outcomes[i].job == job && jobs.outcomes[i].scaleIndex == index)
                    found = i;
            }
            if (found >= 0) {
                told[found] = true;
                lines << SummaryLineOf(jobs.outcomes[found]);
            } else {
                // a stop or an error ended the job before this scale's turn
                lines << SummaryLine{scale.item, JobState(job),
                                     QCoreApplication::translate(
                                         "RunSummary", "не выполнялось: работа прекращена раньше"),
                                     true, RunAgain()};
            }
        }
    }
    // Outcomes the plan does not explain (a caller that set up the jobs itself).
    for (qsizetype i = 0; i < jobs.outcomes.size(); ++i) {
        if (!told[i])
            lines << SummaryLineOf(jobs.outcomes[i]);
    }
    for (const QString& error : run.Errors())
        lines << SummaryLine{
            {}, QCoreApplication::translate("RunSummary", "Ошибка"), error, true, {}};
    // A file the clean-up left for the program that holds it open: the reading it would have
    // taken went beside it.
    for (const Wording& held : run.HeldWords())
        lines << SummaryLine{
            {}, QCoreApplication::translate("RunSummary", "Файл занят"), held.Shown(), true, {}};
    if (run.Stopped())
        lines << SummaryLine{
            {},
            QCoreApplication::translate("RunSummary", "Остановка"),
            QCoreApplication::translate("RunSummary", "работа остановлена пользователем"),
            true,
            RunAgain()};
    // What needs the reader comes first: what stopped the run, then each scale's shortfalls
    // together, scale by scale, then what went well, in the same order.
    QStringList scaleOrder;
    for (const SummaryLine& line : lines) {
        if (!line.scale.isEmpty() && !scaleOrder.contains(line.scale))
            scaleOrder << line.scale;
    }
    const auto rank = [&scaleOrder](const SummaryLine& line) {
        const int group = line.scale.isEmpty() ? 0 : line.shortfall ? 1 : 2;
        return std::pair(group, scaleOrder.indexOf(line.scale));
    };
    std::stable_sort(
        lines.begin(), lines.end(),
        [&rank](const SummaryLine& a, const SummaryLine& b) { return rank(a) < rank(b); });
    return lines;
}

}  // namespace tarvonix
