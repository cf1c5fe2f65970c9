#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "data/RegionalSettings.h"

namespace tarvonix {

// A kind as the command line gives it: -1 when it is not a number.
int ParseKind(const QByteArray& text);

// Why the job arguments cannot be carried out as they stand, naming the first argument at fault
// and its position among the job arguments (from 1); empty when every triple is whole and valid.
// A triple the dispatch would pass over is refused here, so that a mistyped job never reads as a
// run that did what it was asked.
QString JobArgumentsError(const QList<QByteArray>& arguments, const RegionalSettings& settings);

}  // namespace tarvonix
