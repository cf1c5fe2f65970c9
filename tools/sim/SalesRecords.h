#pragma once

#include <QByteArray>

namespace tarvonix {

inline constexpr int SalesRecordSize = 50;

// `count` sales records as a scale keeps them in its transactions file: numbered from 1,
// dated in 2024, weighed goods with every fourth sale a counted one. The same count always
// gives the same bytes.
QByteArray MakeSalesRecords(int count);

}  // namespace tarvonix
