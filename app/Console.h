#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

#include "data/RegionalSettings.h"

namespace tarvonix {

class ProgramRun;

// The run without a window, for unattended use: state texts on standard output, progress on
// standard error when it is a terminal, a question on the terminal where the window would wait
// for OK, unless `serveAll` (--all) serves every scale found. Returns the exit code.
// `finished` is called with the run and its exit code before the run is gone.
int RunConsole(const QString& appDir,
               const QList<QByteArray>& jobArguments,
               const RegionalSettings& settings,
               bool serveAll = false,
               const std::function<void(const ProgramRun&, int)>& finished = {});

}  // namespace tarvonix
