#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>
#include <functional>

#include "data/RegionalSettings.h"

namespace tarvonix {

class ProgramRun;

// The run without a window, for unattended use: state texts and the outcomes that are whole on
// `output` (standard output, or standard error when the result file goes there), errors and
// whatever fell short on standard error, progress on standard error when it is a terminal, a
// question on the terminal where the window would wait for OK, unless --all serves every scale
// found. `quiet` leaves out all but the errors, the shortfalls and the question, so that a cron
// job mails only what needs someone. `prepare` sets the run's options before it starts;
// `finished` is called with the run and its exit code before the run is gone. Returns the exit
// code. Scales served at once are told of one line each as they finish.
int RunConsole(const QString& appDir,
               const QList<QByteArray>& jobArguments,
               const RegionalSettings& settings,
               const std::function<void(ProgramRun&)>& prepare = {},
               const std::function<void(const ProgramRun&, int)>& finished = {},
               std::FILE* output = stdout,
               bool quiet = false);

// What an answer to the console's question chose among `count` scales: numbers, ranges ("1-3")
// and "all" or "все" in any case, separated by blanks or commas. An answer with anything else
// in it is refused whole, naming the first word that is wrong: a scale nobody chose may be
// erased.
struct ScaleChoice {
    enum class Kind { Chosen, Cancelled, Refused };
    // Why an answer is refused.
    enum class Refusal { None, NoNumber, NotListed, Backwards };
    Kind kind = Kind::Cancelled;
    QList<bool> chosen;  // Chosen: one per scale
    Refusal refusal = Refusal::None;
    QString word;  // Refused: the word that is wrong

    // Refused: what the user is told before the question comes again.
    QString RefusalText(qsizetype count) const;
};
ScaleChoice ReadScaleChoice(const QString& answer, qsizetype count);

}  // namespace tarvonix
