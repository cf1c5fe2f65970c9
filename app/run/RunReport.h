#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "jobs/JobRun.h"

namespace tarvonix {

class ProgramRun;

// What a run did, for the result file that --report names: one JSON document, laid out in
// docs/report.schema.json, so that a script can tell what happened on each scale.
struct RunFacts {
    QDateTime started;
    QDateTime ended;
    QString workingFolder;  // empty when the run ended before it chose one
    QList<QByteArray> jobArguments;
    int exitCode = 0;
    QStringList errors;               // with their context, as standard error gives them
    const ProgramRun* run = nullptr;  // null when the run was refused before it began
};

// The meaning of an exit code: "done", "incomplete", "error" or "nothing served".
QString ExitMeaning(int exitCode);

QByteArray ReportJson(const RunFacts& facts);

// The name --report takes for standard output.
inline constexpr char StandardOutputName[] = "-";

// Why the result file cannot be `path` as it stands: a symbolic link (whatever it points to), a
// folder, or anything else but a regular file, a FIFO or a character device. Empty when it is one
// of those, or absent.
QString ReportTargetRefusal(const QString& path);

// Writes the document to `path`: standard output for "-"; a FIFO or a character device as a
// stream; otherwise under a temporary name beside `path`, renamed over it. False, with the reason
// in `why`, when it could not.
bool WriteReport(const QString& path, const QByteArray& json, QString& why);

}  // namespace tarvonix
