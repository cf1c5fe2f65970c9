#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>
#include <functional>

#include "data/RegionalSettings.h"

namespace tarvonix {

class ProgramRun;

// The run without a window, for unattended use: state texts on `output` (standard output, or
// standard error when the result file goes there), progress on standard error when it is a
// terminal, a question on the terminal where the window would wait for OK, unless --all serves
// every scale found. `prepare` sets the run's options before it
// starts; `finished` is called with the run and its exit code before the run is gone. Returns the
// exit code. Scales served at once are told of one line each as they finish.
int RunConsole(const QString& appDir,
               const QList<QByteArray>& jobArguments,
               const RegionalSettings& settings,
               const std::function<void(ProgramRun&)>& prepare = {},
               const std::function<void(const ProgramRun&, int)>& finished = {},
               std::FILE* output = stdout);

}  // namespace tarvonix
