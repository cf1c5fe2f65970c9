#include "app/run/RunReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <cerrno>
#include <cstdio>

#include "app/run/JobArguments.h"
#include "app/run/ProgramRun.h"
#include "app/system/System.h"
#include "data/FileIO.h"
#include "data/FileSystemCalls.h"
#include "data/RunError.h"
#include "data/WorkingFiles.h"
#include "jobs/ScaleSession.h"
#include "jobs/Transmit.h"
#include "link/SerialPort.h"
#include "protocol/ScaleFileNames.h"

namespace tarvonix {
namespace {

QString Decoded(const QByteArray& argument) {
    return System::ArgumentText(argument);
}

// The job triples as the run understood them; what is left over is not a job.
QJsonArray Jobs(const QList<QByteArray>& arguments) {
    QJsonArray jobs;
    // Only whole triples count: with 7 arguments `t` takes the values 0 and 3, and the seventh
    // shows up only in the report's `arguments`.
    for (qsizetype t = 0; t + 3 <= arguments.size(); t += 3) {
        QJsonObject job{{QStringLiteral("job"), Decoded(arguments[t])},
                        {QStringLiteral("argument"), Decoded(arguments[t + 2])}};
        const int kind = ParseKind(arguments[t + 1]);
        // A kind that ParseKind cannot read, its -1, is kept as the text that was given, so a
        // reader can tell the two apart by the JSON type: number or string.
        job.insert(QStringLiteral("kind"),
                   kind == -1 ? QJsonValue(Decoded(arguments[t + 1])) : QJsonValue(kind));
        jobs.append(job);
    }
    return jobs;
}

QString StatusName(FileOutcome::Status status) {
    // There is no default label, so that a compiler warning about unhandled values can point here
    // when a status is added. Without a case of its own, a status would be reported as an empty
    // string.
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

QJsonValue CauseValue(FileOutcome::Cause cause) {
    return cause == FileOutcome::Cause::None ? QJsonValue() : QJsonValue(ReasonCode(cause));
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
    // A kind without a name gives a null pointer here, and the report then has null for `file`.
    const char* name = ScaleFileName(kind);
    return name ? QJsonValue(QString::fromLatin1(name)) : QJsonValue();
}

// The program that holds a file open, as the system named it; null when it could not tell.
QJsonValue HolderValue(const QString& holder) {
    return holder.isEmpty() ? QJsonValue() : QJsonValue(holder);
}

// What the downloaded files left in the working folder. A name several readings were put under
// (the shared "Summary.dat", "Products.csv") holds the last one's: only that one names it.
class SavedNames {
public:
    // Walks the outcomes in their order and lets a later insert replace an earlier one. If two
    // scales both put a reading under "Summary.dat", the second file ends up as the holder, and Of
    // no longer lists the name for the first.
    SavedNames(QString folder, const QList<ScaleOutcome>& outcomes) : folder_(std::move(folder)) {
        for (const ScaleOutcome& outcome : outcomes) {
            if (outcome.job != ScaleOutcome::Job::Download)
                continue;
            for (const FileOutcome& file : outcome.files) {
                for (const QString* name : Names(file))
                    holders_.insert(name->toLower(), &file);
            }
        }
    }

    // Its own copy, the shared name it holds, its CSV, by the names relative to the folder,
    // spelled as on disk: names are matched without regard to case, and a scale served beside
    // others received into a folder of its own, where another spelling stood.
    QStringList Of(const FileOutcome& file) const {
        QStringList saved;
        for (const QString* name : Names(file)) {
            // Compares addresses, not contents: `file` has to be the very element of the list the
            // constructor walked. A copy of it would match nothing and seem to have saved no file.
            if (holders_.value(name->toLower()) != &file)
                continue;
            const QFileInfo onDisk(WorkingFilePath(folder_, *name));
            // A name with no file behind it is still given, as it was recorded. Saved drops such
            // names with its own look at the disk, but the `saved` of a single file keeps them.
            saved << (onDisk.exists() ? onDisk.fileName() : *name);
        }
        return saved;
    }

private:
    // Gives pointers to the file's own strings, so they hold only as long as `file` does. Empty
    // names are left out, since otherwise unrelated files would meet under one empty key in
    // `holders_`.
    static QList<const QString*> Names(const FileOutcome& file) {
        QList<const QString*> names;
        for (const QString* name : {&file.savedName, &file.sharedName, &file.convertedName}) {
            if (!name->isEmpty())
                names << name;
        }
        return names;
    }

    // The working folder, against which the recorded names are looked up on disk.
    QString folder_;
    // From the name in lower case to the last downloaded file put under it. The pointers lead into
    // the list given to the constructor, so that list must outlive this object and must not change
    // meanwhile.
    QHash<QString, const FileOutcome*> holders_;
};

// One file of one job. Keys that make no sense for the job are left out rather than set to null:
// `saved` and the block counts belong to downloads, and an erase has no `bytes`. A reader must
// therefore test whether a key is there. Null is used where the key applies but has no value, as
// with a `blockCount` below 0.
QJsonObject File(const SavedNames& savedNames, ScaleOutcome::Job job, const FileOutcome& file) {
    QJsonObject entry{{QStringLiteral("kind"), file.kind},
                      {QStringLiteral("file"), FileName(job, file.kind)},
                      {QStringLiteral("outcome"), StatusName(file.status)},
                      {QStringLiteral("text"), file.Text()},
                      {QStringLiteral("reasonCode"), CauseValue(file.cause)}};
    if (job == ScaleOutcome::Job::Download)
        entry.insert(QStringLiteral("saved"), QJsonArray::fromStringList(savedNames.Of(file)));
    if (job != ScaleOutcome::Job::Erase)
        entry.insert(QStringLiteral("bytes"), file.bytes);
    // A negative count means there is none to give, while 0 is a real count and is reported.
    if (file.records >= 0)
        entry.insert(QStringLiteral("records"), file.records);
    if (job == ScaleOutcome::Job::Download) {
        entry.insert(QStringLiteral("blocks"), file.blocks);
        entry.insert(QStringLiteral("blockCount"),
                     file.blockCount < 0 ? QJsonValue() : QJsonValue(file.blockCount));
        // For a file the job did not try, `verified` as false would read like a check that failed,
        // so both keys are left out.
        if (file.status != FileOutcome::Status::NotAttempted &&
            file.status != FileOutcome::Status::Skipped) {
            entry.insert(QStringLiteral("verified"), file.verified);
            entry.insert(QStringLiteral("crcFailures"), file.unsoundReplies);
        }
    }
    // Every item that fell short says why in words: its own, or its cause's.
    if (!file.reason.isEmpty())
        entry.insert(QStringLiteral("reason"), file.reason.Shown());
    else if (file.status == FileOutcome::Status::Failed && !file.error.isEmpty())
        entry.insert(QStringLiteral("reason"), file.error.Shown());
    else if (file.cause != FileOutcome::Cause::None)
        entry.insert(QStringLiteral("reason"), CauseWords(file.cause).Shown());
    // Added whatever `reason` came to be. A failed file with no reason of its own therefore
    // carries the same words under both keys.
    if (!file.error.isEmpty())
        entry.insert(QStringLiteral("error"), file.error.Shown());
    if (!file.heldName.isEmpty())
        entry.insert(QStringLiteral("inUse"),
                     QJsonObject{{QStringLiteral("file"), file.heldName},
                                 {QStringLiteral("program"), HolderValue(file.holder)}});
    return entry;
}

// One job on one scale. `error` is there only when there was one, while `reasonCode` and `advice`
// are present in every job and null when there is nothing to say. `reached` and `complete` are
// separate facts: a scale can be reached and the job still fall short.
QJsonObject Job(const SavedNames& savedNames, const ScaleOutcome& outcome) {
    QJsonObject job{{QStringLiteral("job"), JobName(outcome.job)},
                    {QStringLiteral("reached"), outcome.reached},
                    {QStringLiteral("complete"), !outcome.Shortfall()},
                    {QStringLiteral("text"), outcome.Text()}};
    if (!outcome.error.isEmpty())
        job.insert(QStringLiteral("error"), outcome.error.Shown());
    job.insert(QStringLiteral("reasonCode"), CauseValue(outcome.cause));
    const Wording advice = outcome.Advice();
    job.insert(QStringLiteral("advice"),
               advice.isEmpty() ? QJsonValue() : QJsonValue(advice.Shown()));
    QJsonArray files;
    for (const FileOutcome& file : outcome.files)
        files.append(File(savedNames, outcome.job, file));
    job.insert(QStringLiteral("files"), files);
    return job;
}

// Why a ticked scale got no outcome at all, as a code and in words; null for one that got one.
QJsonValue NotServed(ProgramRun::Unserved why) {
    using Unserved = ProgramRun::Unserved;
    // The code is fixed; the words are in the run's language, as every free text of the file.
    const auto entry = [](const char* code, const char* reason) {
        // QT_TRANSLATE_NOOP at the calls below only marks the words for the translation tool; the
        // lookup happens here at run time. The context must be "Report" in both places, or the
        // translation is not found and the English words are shown.
        return QJsonObject{
            {QStringLiteral("reasonCode"), QLatin1String(code)},
            {QStringLiteral("reason"), QCoreApplication::translate("Report", reason)}};
    };
    switch (why) {
        case Unserved::Stopped:
            return entry("stopped",
                         QT_TRANSLATE_NOOP("Report", "the run was stopped before its turn"));
        case Unserved::Error:
            return entry("error",
                         QT_TRANSLATE_NOOP("Report", "an error ended the run before its turn"));
        case Unserved::NotChosen:
            return entry("not-chosen",
                         QT_TRANSLATE_NOOP("Report", "the choice of scales was not confirmed"));
        case Unserved::NoJobs:
            return entry("no-jobs", QT_TRANSLATE_NOOP("Report", "the run was asked no job"));
        case Unserved::WriteFileMissing:
            return entry("write-file-missing",
                         QT_TRANSLATE_NOOP("Report", "a file to convert was not found"));
        // Scales asks only about a ticked scale without an outcome, so None means that the run can
        // name no cause for it. The general entry after the switch answers then, so that such a
        // scale does not look served.
        case Unserved::None:
            break;
    }
    return entry("other", QT_TRANSLATE_NOOP("Report", "the run ended before its turn"));
}

QJsonArray Scales(const ProgramRun& run) {
    const JobRun& jobs = run.Jobs();
    // Built once over the outcomes of all scales, not per scale: a later scale's download can take
    // a shared name over from an earlier one, and only the whole list shows that.
    const SavedNames savedNames(run.AppDir(), jobs.outcomes);
    QJsonArray scales;
    for (qsizetype index = 0; index < run.Scales().size(); ++index) {
        const ScaleEntry& entry = run.Scales()[index];
        const bool serial = entry.IsSerial();
        // `foundBy` tests the list first, so a serial scale read from "Scales.txt" has "list" here
        // while its `link` is still "serial".
        QJsonObject scale{
            {QStringLiteral("item"), entry.item},
            {QStringLiteral("address"), entry.address},
            {QStringLiteral("link"), serial ? QStringLiteral("serial") : QStringLiteral("network")},
            {QStringLiteral("foundBy"), run.FromList() ? QStringLiteral("list")
                                        : serial       ? QStringLiteral("serial search")
                                                       : QStringLiteral("network search")},
            {QStringLiteral("ticked"), entry.ticked}};
        if (serial) {
            // A port number of 0 is not looked up. Both that and a port for which PortDevice gives
            // no name leave `device` null; the key is absent only for network scales.
            const int port = entry.PortNumber();
            const QString device = port != 0 ? PortDevice(port) : QString();
            scale.insert(QStringLiteral("device"),
                         device.isEmpty() ? QJsonValue() : QJsonValue(device));
        }
        // By the scale's place in the list: two lines may have the same text.
        QJsonArray served;
        bool reached = false;
        // A scale can have several outcomes, one entry in `jobs` for each, and counts as reached
        // once one of them reached it. Outcomes keep the order of the run's list.
        for (const ScaleOutcome& outcome : jobs.outcomes) {
            if (outcome.scaleIndex != index)
                continue;
            reached = reached || outcome.reached;
            served.append(Job(savedNames, outcome));
        }
        scale.insert(QStringLiteral("reached"), reached);
        scale.insert(QStringLiteral("jobs"), served);
        // Both parts of the condition matter: an unticked scale was not meant to be served, and
        // one with an outcome tells its story in `jobs`. Either gets null, and only a ticked scale
        // with an empty `jobs` gets a reason.
        scale.insert(QStringLiteral("notServed"), entry.ticked && served.isEmpty()
                                                      ? NotServed(run.WhyUnserved())
                                                      : QJsonValue());
        scales.append(scale);
    }
    return scales;
}

// The archive folder relative to the working folder: "archive/2026-12-15T16-42-07".
QString RelativeArchive(const ProgramRun& run) {
    // Needs a folder that is not empty; Archive makes sure of that before it calls.
    return QDir(run.AppDir()).relativeFilePath(run.ArchiveFolder());
}

// Where the clean-up moved the files of earlier runs that a scale gave; null when it moved none.
QJsonValue Archive(const ProgramRun* run) {
    if (!run || run->ArchiveFolder().isEmpty())
        return QJsonValue();
    QJsonArray copied;
    // The three lists belong together by place alone. The words and the holder are fetched with a
    // bounds check, so a list that is too short gives the general words for a file in use and a
    // null `program` instead of a read past its end.
    for (qsizetype i = 0; i < run->CopiedFiles().size(); ++i) {
        const QString name = run->CopiedFiles()[i];
        copied.append(QJsonObject{
            {QStringLiteral("file"), name},
            {QStringLiteral("reasonCode"), ReasonCode(FileOutcome::Cause::FileInUse)},
            {QStringLiteral("reason"), i < run->HeldWords().size()
                                           ? run->HeldWords()[i].Shown()
                                           : CauseWords(FileOutcome::Cause::FileInUse).Shown()},
            {QStringLiteral("program"),
             HolderValue(i < run->Holders().size() ? run->Holders()[i] : QString())}});
    }
    return QJsonObject{
        {QStringLiteral("folder"), QDir::toNativeSeparators(run->ArchiveFolder())},
        {QStringLiteral("relativeFolder"), QDir::toNativeSeparators(RelativeArchive(*run))},
        {QStringLiteral("files"), QJsonArray::fromStringList(run->ArchivedFiles())},
        {QStringLiteral("copied"), copied}};
}

// Every file the run saved in the working folder and left there at its end, relative to the
// folder, each once, in the order they were made: the files converted for the upload, what the
// download received and its CSVs. What the clean-up moved into the archive was saved by earlier
// runs: `archive` lists it.
QJsonArray Saved(const ProgramRun* run) {
    if (!run)
        return {};
    QStringList saved;
    const auto add = [&](const QString& name) {
        // The disk is asked while the report is being built, so a file that was saved and has gone
        // since is not listed. A name that comes again keeps its first place.
        if (!saved.contains(name) && QFileInfo::exists(QDir(run->AppDir()).filePath(name)))
            saved << name;
    };
    for (const QString& name : run->ConvertedFiles())
        add(name);
    const SavedNames savedNames(run->AppDir(), run->Jobs().outcomes);
    for (const ScaleOutcome& outcome : run->Jobs().outcomes) {
        // Only downloads leave files of their own here. What an upload made from the files to
        // convert is already in, through ConvertedFiles.
        if (outcome.job != ScaleOutcome::Job::Download)
            continue;
        for (const FileOutcome& file : outcome.files) {
            // Of gives names as they are spelled on disk, which the exact comparison in `add`
            // relies on to notice a repeat.
            for (const QString& name : savedNames.Of(file))
                add(name);
        }
    }
    return QJsonArray::fromStringList(saved);
}

// What stopped the run, and whether the jobs had begun; null when nothing did.
QJsonValue Stopped(const ProgramRun* run) {
    if (!run || run->StopCause().isEmpty())
        return QJsonValue();
    return QJsonObject{{QStringLiteral("cause"), run->StopCause()},
                       {QStringLiteral("duringJobs"), run->StoppedDuringJobs()}};
}

// Standard output's descriptor, on every system.
constexpr int StandardOutput = 1;

// All of `json` to the stream `fd`, which takes it as it comes: no temporary name, no rename.
void WriteStream(int fd, const QString& path, const QByteArray& json) {
    // WriteAll answers 0 on success and an error code otherwise. The code is raised together with
    // the path, so that the message names the target.
    if (const int error = WriteAll(fd, json.constData(), size_t(json.size())))
        ThrowSystemError(error, path, QT_TRANSLATE_NOOP("Files", "cannot be written"));
}

// ISO 8601 with milliseconds and the offset from UTC, which a local time alone does not print.
QString TimeWithOffset(const QDateTime& time) {
    // The clock time stays as it was and only gains its offset: 16:42:07 at two hours ahead of UTC
    // prints as 16:42:07.000+02:00.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

}  // namespace

// Any code but the program's own four reads as "killed". A value added to ExitCode therefore needs
// a case here, or the report would call a normal end a kill.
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

// `facts.run` may be null, which still gives a full report: `stopped` and `archive` are null,
// `saved` and `scales` are empty arrays. The arguments appear twice on purpose of use, once as a
// flat list with each one decoded and once grouped into `jobs`. QJsonObject keeps its keys sorted,
// so the order written here is not the order in the output.
QByteArray ReportJson(const RunFacts& facts) {
    QJsonArray arguments;
    for (const QByteArray& argument : facts.jobArguments)
        arguments.append(Decoded(argument));
    QJsonObject report{
        {QStringLiteral("program"), QStringLiteral("tarvonix")},
        {QStringLiteral("version"), QStringLiteral(TARVONIX_VERSION)},
        {QStringLiteral("started"), TimeWithOffset(facts.started)},
        {QStringLiteral("ended"), TimeWithOffset(facts.ended)},
        {QStringLiteral("workingFolder"),
         facts.workingFolder.isEmpty() ? QJsonValue()
                                       : QJsonValue(QDir::toNativeSeparators(facts.workingFolder))},
        {QStringLiteral("arguments"), arguments},
        {QStringLiteral("jobs"), Jobs(facts.jobArguments)},
        {QStringLiteral("exitCode"), facts.exitCode},
        {QStringLiteral("exitMeaning"), ExitMeaning(facts.exitCode)},
        {QStringLiteral("errors"), QJsonArray::fromStringList(facts.errors)},
        {QStringLiteral("stopped"), Stopped(facts.run)},
        {QStringLiteral("saved"), Saved(facts.run)},
        {QStringLiteral("scales"), facts.run ? Scales(*facts.run) : QJsonArray()},
        {QStringLiteral("archive"), Archive(facts.run)},
    };
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

// Gives the reason why a report cannot go to `path`, or an empty text when it can. Links are
// refused by their own kind, before QFileInfo, which would follow them, is asked. For Other, the
// folder test only chooses the words. Kinds without a case, Stream among them, are accepted.
QString ReportTargetRefusal(const QString& path) {
    switch (System::KindOf(path)) {
        case System::EntryKind::Link:
            return QCoreApplication::translate("Start", "it is a symbolic link");
        case System::EntryKind::Other:
            return QFileInfo(path).isDir()
                       ? QCoreApplication::translate("Start", "it is a folder")
                       : QCoreApplication::translate(
                             "Start",
                             "it is neither a regular file, a FIFO nor a character device");
        default:
            return {};
    }
}

// Returns true once the bytes are written and, where the target was opened here, closed or
// committed; `why` is left alone then. On false, `why` holds the text for the user. Only a
// RunError becomes such a text: an exception of another type passes on to the caller.
bool WriteReport(const QString& path, const QByteArray& json, QString& why) {
    try {
        if (path == QLatin1String(StandardOutputName)) {
            // The report goes straight to the descriptor, past the buffer of stdio. Text still
            // waiting in that buffer would otherwise come out after the JSON, or in the middle of
            // later output.
            std::fflush(stdout);
            WriteStream(StandardOutput, path, json);
            return true;
        }
        // Looked at again: what the check before the search saw may have been replaced since.
        if (const QString refusal = ReportTargetRefusal(path); !refusal.isEmpty()) {
            why = QCoreApplication::translate("Start", "\"%1\": %2").arg(path, refusal);
            return false;
        }
        // A FIFO or a character device has to take the bytes in place, so it is opened and written
        // directly. Other targets go on to OutputFile below.
        if (System::KindOf(path) == System::EntryKind::Stream) {
            int fd = -1;
            if (const int error = System::OpenStream(path, &fd))
                ThrowSystemError(error, path, QT_TRANSLATE_NOOP("Files", "cannot be written"));
            // Closes the descriptor when WriteStream throws; an error of this close is dropped,
            // since the write error is already on its way.
            auto close = qScopeGuard([fd] { FileSystemCalls::Close(fd); });
            WriteStream(fd, path, json);
            // Dismissed before the close below, so that the descriptor is not closed twice, not
            // even when that close fails and throws. The explicit call is needed because an error
            // can show up only at closing, and the guard would swallow it.
            close.dismiss();
            if (const int error = FileSystemCalls::Close(fd))
                ThrowSystemError(error, path, QT_TRANSLATE_NOOP("Files", "cannot be closed"));
            return true;
        }
        OutputFile file(path);
        file.Write(json.constData(), size_t(json.size()));
        // Has to come last: an error raised by Write skips it, so a report written only in part is
        // not committed.
        file.Commit();
    } catch (const RunError& error) {
        why = error.DetailedText();
        return false;
    }
    return true;
}

}  // namespace tarvonix
