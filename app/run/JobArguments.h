#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <optional>

#include "data/RegionalSettings.h"
#include "jobs/JobRun.h"

namespace tarvonix {

// A kind as the command line gives it: -1 when it is not a number.
int ParseKind(const QByteArray& text);

// Why the job arguments cannot be carried out as they stand, naming the first argument at fault
// and its position among the job arguments (from 1); empty when every triple is whole and valid.
// A triple the dispatch would pass over is refused here, so that a mistyped job never reads as a
// run that did what it was asked.
QString JobArgumentsError(const QList<QByteArray>& arguments, const RegionalSettings& settings);

// One WRITE triple: the CSV file an import makes scale file `kind` of.
struct ImportRequest {
    int kind = 0;
    QString path;
    qsizetype position = 0;  // of the path among the job arguments, from 1
};

// What the job arguments ask for: the imports in their order and the jobs' plan, with the date
// of the last READ 8 as its six bytes.
struct JobArgumentsPlan {
    QList<ImportRequest> imports;
    JobPlan plan;
};

// The plan of arguments that JobArgumentsError accepts; throws RunError with that error for others.
JobArgumentsPlan PlanJobs(const QList<QByteArray>& arguments, const RegionalSettings& settings);

// Why a WRITE file of `planned` cannot be converted: the first that does not exist, is not a
// regular file, cannot be read or ends its lines in CR alone, named with its position among the
// job arguments; empty when every one can. `windowText` gets the same for the window, in its
// language, and `path` the file's path as the arguments give it.
QString WriteFilesError(const JobArgumentsPlan& planned,
                        QString* windowText = nullptr,
                        QString* path = nullptr);

// The six date bytes of a READ 8 argument: zeros for "0" or nothing; nullopt when it is a date
// and time neither in the regional formats nor in ISO 8601 (yyyy-MM-dd[THH:mm[:ss]]).
std::optional<std::array<quint8, 6>> TransactionDateFromText(const QByteArray& text,
                                                             const RegionalSettings& settings);
// The error for an argument that TransactionDateFromText refuses.
QByteArray InvalidDateMessage(const QByteArray& text);

}  // namespace tarvonix
