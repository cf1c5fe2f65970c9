/*
 * Turns the facts of a run into an indented JSON report and writes that report to a file.
 * ReportJson decodes the job arguments and, when the facts hold a run, goes down from its scales
 * to the outcomes of a scale and the files of an outcome, with one helper for each level. A value
 * that is not known becomes null under its key, or the key is left out, so a reader of the report
 * has to allow for both. WriteReport takes the finished bytes and turns a RunError into a false
 * result with a text.
 */
#include "app/RunReport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/JobArguments.h"
#include "app/ProgramRun.h"
#include "data/FileIO.h"
#include "data/RunError.h"
#include "jobs/ScaleSession.h"
#include "jobs/Transmit.h"
#include "link/SerialPort.h"
#include "protocol/ScaleFileNames.h"

namespace tarvonix {
namespace {

QString Decoded(const QByteArray& argument) {
    return QFile::decodeName(argument);
}

// The job triples as the run understood them; what is left over is not a job.
QJsonArray Jobs(const QList<QByteArray>& arguments) {
    QJsonArray jobs;
    // Seven arguments give two jobs, from places 0 to 2 and 3 to 5; the seventh shows up only in
    // the report's plain list of arguments.
    for (qsizetype t = 0; t + 3 <= arguments.size(); t += 3) {
        QJsonObject job{{QStringLiteral("job"), Decoded(arguments[t])},
                        {QStringLiteral("argument"), Decoded(arguments[t + 2])}};
        // At -1 the argument's own text is reported, so "kind" may be a number in one job and a
        // string in the next.
        const int kind = ParseKind(arguments[t + 1]);
        job.insert(QStringLiteral("kind"),
                   kind == -1 ? QJsonValue(Decoded(arguments[t + 1])) : QJsonValue(kind));
        jobs.append(job);
    }
    return jobs;
}

// The switch has no default, so a compiler that checks enum switches can point at a status added
// without a name here.
QString StatusName(FileOutcome::Status status) {
    switch (status) {
        case FileOutcome::Status::Received:
            return QStringLiteral("received");
        case FileOutcome::Status::Incomplete:
            return QStringLiteral("incomplete");
        case FileOutcome::Status::Absent:
            return QStringLiteral("absent");
        case FileOutcome::Status::Skipped:
            return QStringLiteral("skipped");
        case FileOutcome::Status::Erased:
            return QStringLiteral("erased");
        case FileOutcome::Status::Unanswered:
            return QStringLiteral("unanswered");
        case FileOutcome::Status::Kept:
            return QStringLiteral("kept");
        case FileOutcome::Status::Sent:
            return QStringLiteral("sent");
        case FileOutcome::Status::Failed:
            return QStringLiteral("failed");
        case FileOutcome::Status::Refused:
            return QStringLiteral("refused");
        case FileOutcome::Status::NotAttempted:
            return QStringLiteral("not attempted");
    }
    return {};
}

QString JobName(ScaleOutcome::Job job) {
    switch (job) {
        case ScaleOutcome::Job::Upload:
            return QStringLiteral("upload");
        case ScaleOutcome::Job::Download:
            return QStringLiteral("download");
        case ScaleOutcome::Job::Erase:
            return QStringLiteral("erase");
    }
    return {};
}

// The local name of a file a job moved: the upload's files by their number, the scale's by theirs.
QJsonValue FileName(ScaleOutcome::Job job, int kind) {
    if (job == ScaleOutcome::Job::Upload)
        return UploadFileName(kind);
    // A number without a name gives null in the report, not an empty string.
    const char* name = ScaleFileName(kind);
    return name ? QJsonValue(QString::fromLatin1(name)) : QJsonValue();
}

// The keys of an entry depend on the job and the status: "bytes" is left out for an erase, and the
// block counts appear for a download alone.
QJsonObject File(ScaleOutcome::Job job, const FileOutcome& file) {
    QJsonObject entry{{QStringLiteral("kind"), file.kind},
                      {QStringLiteral("file"), FileName(job, file.kind)},
                      {QStringLiteral("outcome"), StatusName(file.status)},
                      {QStringLiteral("text"), file.Text()}};
    if (job != ScaleOutcome::Job::Erase)
        entry.insert(QStringLiteral("bytes"), file.bytes);
    // A negative count leaves the key out, while 0 records is reported as a count of its own.
    if (file.records >= 0)
        entry.insert(QStringLiteral("records"), file.records);
    if (job == ScaleOutcome::Job::Download) {
        entry.insert(QStringLiteral("blocks"), file.blocks);
        // Unlike "records", this key stays in a download's entry when the count is negative, with
        // null as its value.
        entry.insert(QStringLiteral("blockCount"),
                     file.blockCount < 0 ? QJsonValue() : QJsonValue(file.blockCount));
        // For a file that was not attempted or was skipped, "verified": false would read like a
        // check that failed, so both check results are left out.
        if (file.status != FileOutcome::Status::NotAttempted &&
            file.status != FileOutcome::Status::Skipped) {
            entry.insert(QStringLiteral("verified"), file.verified);
            entry.insert(QStringLiteral("crcFailures"), file.unsoundReplies);
        }
    }
    if (!file.reason.isEmpty())
        entry.insert(QStringLiteral("reason"), file.reason.Shown());
    if (!file.error.isEmpty())
        entry.insert(QStringLiteral("error"), file.error.Shown());
    return entry;
}

// "complete" is the opposite of Shortfall(), the same test by which the console sends an outcome
// to standard error.
QJsonObject Job(const ScaleOutcome& outcome) {
    QJsonObject job{{QStringLiteral("job"), JobName(outcome.job)},
                    {QStringLiteral("reached"), outcome.reached},
                    {QStringLiteral("complete"), !outcome.Shortfall()},
                    {QStringLiteral("text"), outcome.Text()}};
    if (!outcome.error.isEmpty())
        job.insert(QStringLiteral("error"), outcome.error.Shown());
    QJsonArray files;
    for (const FileOutcome& file : outcome.files)
        files.append(File(outcome.job, file));
    job.insert(QStringLiteral("files"), files);
    return job;
}

// Gives one entry for each scale of the run, in list order. A scale without outcomes still
// appears, with "reached" false and an empty "jobs" array.
QJsonArray Scales(const ProgramRun& run) {
    const JobRun& jobs = run.Jobs();
    QJsonArray scales;
    for (qsizetype index = 0; index < run.Scales().size(); ++index) {
        const ScaleEntry& entry = run.Scales()[index];
        const bool serial = entry.IsSerial();
        // FromList() is asked before the kind of link, so a serial scale taken from the list has
        // "link" serial but "foundBy" list.
        QJsonObject scale{
            {QStringLiteral("item"), entry.item},
            {QStringLiteral("address"), entry.address},
            {QStringLiteral("link"), serial ? QStringLiteral("serial") : QStringLiteral("network")},
            {QStringLiteral("foundBy"), run.FromList() ? QStringLiteral("list")
                                        : serial       ? QStringLiteral("serial search")
                                                       : QStringLiteral("network search")},
            {QStringLiteral("ticked"), entry.ticked}};
        if (serial) {
            const int port = entry.PortNumber();
            // Port 0 is not passed to PortDevice. Both it and an empty device name end as null, so
            // a serial scale has the key "device" in any case and a network scale never has it.
            const QString device = port != 0 ? PortDevice(port) : QString();
            scale.insert(QStringLiteral("device"),
                         device.isEmpty() ? QJsonValue() : QJsonValue(device));
        }
        // By the scale's place in the list: two lines may have the same text.
        QJsonArray served;
        bool reached = false;
        for (const ScaleOutcome& outcome : jobs.outcomes) {
            if (outcome.scaleIndex != index)
                continue;
            // One outcome that reached the scale is enough: false for a first job and true for a
            // second gives true.
            reached = reached || outcome.reached;
            served.append(Job(outcome));
        }
        scale.insert(QStringLiteral("reached"), reached);
        scale.insert(QStringLiteral("jobs"), served);
        scales.append(scale);
    }
    return scales;
}

// Where the clean-up moved the sales files of earlier runs; null when it moved none.
QJsonValue Archive(const ProgramRun* run) {
    // A report without a run and a run without an archive folder look the same here: null.
    if (!run || run->ArchiveFolder().isEmpty())
        return QJsonValue();
    return QJsonObject{{QStringLiteral("folder"), run->ArchiveFolder()},
                       {QStringLiteral("files"), QJsonArray::fromStringList(run->ArchivedFiles())}};
}

}  // namespace

// Whatever is not one of the four named codes reads "killed", so a new exit code needs its own
// case here.
QString ExitMeaning(int exitCode) {
    switch (exitCode) {
        case ExitDone:
            return QStringLiteral("done");
        case ExitIncomplete:
            return QStringLiteral("incomplete");
        case ExitError:
            return QStringLiteral("error");
        case ExitNothingServed:
            return QStringLiteral("nothing served");
        default:
            return QStringLiteral("killed");
    }
}

// facts.run may be null. The report then has an empty "scales" array and a null "archive", while
// the arguments, times, exit code and errors are filled in as usual.
QByteArray ReportJson(const RunFacts& facts) {
    QJsonArray arguments;
    for (const QByteArray& argument : facts.jobArguments)
        arguments.append(Decoded(argument));
    // QJsonObject keeps its keys sorted, so the order written here does not show in the output:
    // "archive" comes first and "workingFolder" last.
    QJsonObject report{
        {QStringLiteral("program"), QStringLiteral("tarvonix")},
        {QStringLiteral("version"), QStringLiteral(TARVONIX_VERSION)},
        {QStringLiteral("started"), facts.started.toString(Qt::ISODateWithMs)},
        {QStringLiteral("ended"), facts.ended.toString(Qt::ISODateWithMs)},
        {QStringLiteral("workingFolder"),
         facts.workingFolder.isEmpty() ? QJsonValue() : QJsonValue(facts.workingFolder)},
        {QStringLiteral("arguments"), arguments},
        {QStringLiteral("jobs"), Jobs(facts.jobArguments)},
        {QStringLiteral("exitCode"), facts.exitCode},
        {QStringLiteral("exitMeaning"), ExitMeaning(facts.exitCode)},
        {QStringLiteral("errors"), QJsonArray::fromStringList(facts.errors)},
        {QStringLiteral("scales"), facts.run ? Scales(*facts.run) : QJsonArray()},
        {QStringLiteral("archive"), Archive(facts.run)},
    };
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

// On a RunError the result is false and `why` holds its detailed text; on success `why` is left as
// it was. Other exceptions go on to the caller.
bool WriteReport(const QString& path, const QByteArray& json, QString& why) {
    try {
        OutputFile file(path);
        file.Write(json.constData(), size_t(json.size()));
        // Reached only when Write did not throw, so a failed write is not committed.
        file.Commit();
    } catch (const RunError& error) {
        why = error.DetailedText();
        return false;
    }
    return true;
}

}  // namespace tarvonix
