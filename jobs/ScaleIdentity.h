#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QStringList>

#include <vector>

#include "jobs/JobRun.h"

namespace tarvonix {

// What tells one scale apart from another, however the list spells it: two spellings of one
// address ("127.0.1.1", "127.000.001.001"), a host name and an address it resolves to, or two
// names of one serial device are one scale, which two workers must never serve at once. Lines
// that share any of these keys are one scale. `resolved` keeps the host names looked up so far.
QStringList ScaleIdentity(const ScaleEntry& scale, QHash<QString, QList<QHostAddress>>& resolved);

// The lines of one scale, each group in list order, the groups in the order of their first line.
std::vector<std::vector<size_t>> GroupByScale(const std::vector<QStringList>& identities);

}  // namespace tarvonix
