#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "data/RegionalSettings.h"

namespace tarvonix {

// The run without a window, for unattended use: state texts on standard output, progress on
// standard error when it is a terminal, a question on the terminal where the window would wait
// for OK, unless `serveAll` (--all) serves every scale found. Returns the exit code.
int RunConsole(const QString& appDir,
               const QList<QByteArray>& jobArguments,
               const RegionalSettings& settings,
               bool serveAll = false);

}  // namespace tarvonix
