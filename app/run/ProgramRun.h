#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/run/RunView.h"
#include "data/Conversions.h"
#include "data/IniFile.h"
#include "data/RegionalSettings.h"
#include "jobs/JobRun.h"

namespace tarvonix {

// Exit codes of the program, window and console alike.
enum ExitCode {
    ExitDone = 0,          // every job done on every chosen scale ("absent" files included)
    ExitIncomplete = 1,    // a scale not reached, a transfer failed, a file incomplete or not
                           // saved, an erase withheld or unanswered, a kind skipped, or the run
                           // stopped by closing the window
    ExitError = 2,         // an error: a file error, an invalid argument, the folder in use
    ExitNothingServed = 3  // no scale found, none chosen, or closed before the jobs
};

// One run of the program from start-up to its end, with no widget in it. The window and the
// console drive it through the same verbs and show it through RunView. An error a verb raises is
// a RunError (or a std::exception); the front end reports it, calls NoteError, and the rest of
// that verb does not run.
struct NumberSetting;

class ProgramRun {
public:
    // `jobArguments` are the job triples' arguments as the system passed them.
    ProgramRun(QString appDir,
               QList<QByteArray> jobArguments,
               RunView& view,
               RegionalSettings settings);
    ~ProgramRun();

    // Starts the log, finds the serial ports and starts the search for scales in the background.
    void Start();
    // Waits for the scales found (or reads "Scales.txt") and lists them. When no more are found
    // than Autoload allows (or ServeAll was asked), serves them all and ends; otherwise waits
    // for the choice (WaitingForChoice).
    void FindScales();
    // Serves the scales the view has ticked, then ends.
    void ServeTicked();
    // The front end is closing: the search stops.
    void Close();

    void WriteLog(const QString& message);
    // A line for the log once Start has begun it (what happened before the log existed).
    void NoteAtStart(const QString& line) { startNotes_ << line; }

    // --all: every scale found is served without asking, as if Autoload were at least their number.
    void ServeAll() { serveAll_ = true; }
    // --parallel: how many scales a job serves at once, over [Global] Parallel of the settings.
    void ServeAtOnce(int scales) { parallelOption_ = scales; }
    // `detailed` is the error with its context, as the result file and standard error give it.
    void NoteError(const QString& detailed = {}) {
        error_ = true;
        if (!detailed.isEmpty())
            errors_ << detailed;
    }
    const QStringList& Errors() const { return errors_; }
    // A stop was asked for: the jobs stop after the current step, or never begin. `cause` is the
    // stop signal's name ("SIGTERM"); by default the window was closed, by a stop signal when one
    // has come, else by the user.
    void NoteStopped(const QString& cause = {});
    // What stopped the run; empty when nothing did.
    const QString& StopCause() const { return stopCause_; }
    // Whether the stop came once the jobs had begun, so that they fell short.
    bool StoppedDuringJobs() const { return stoppedDuringJobs_; }

    // Why a ticked scale got no outcome at all.
    enum class Unserved {
        None,
        Stopped,           // a stop came before its turn
        Error,             // an error ended the run first
        NotChosen,         // the choice of scales was never confirmed
        NoJobs,            // the run was asked no job: it only looks at the scales
        WriteFileMissing,  // a file to convert was not found: no job ran
    };
    Unserved WhyUnserved() const;
    // The files this run made in the working folder from the files to convert, by their names
    // there.
    const QStringList& ConvertedFiles() const { return convertedFiles_; }

    bool WaitingForChoice() const { return waitingForChoice_; }
    // A run without jobs: the scales were listed for a look, and the run ends when the user
    // closes the front end (exit code 0).
    bool LookingOnly() const { return lookingOnly_; }
    bool Stopped() const { return stopped_; }
    bool NoScalesFound() const { return noScalesFound_; }
    bool JobsStarted() const { return jobsStarted_; }
    bool Terminated() const { return terminated_; }
    // The scales found, in list order, with their ticks.
    const QList<ScaleEntry>& Scales() const { return jobs_->scales; }
    // Whether the scales came from "Scales.txt" rather than a search.
    bool FromList() const { return fromList_; }
    const JobRun& Jobs() const { return *jobs_; }
    const QString& AppDir() const { return appDir_; }

    int ExitCode() const;
    // How long the window keeps the summary of a run that fell short, from [Global]
    // SummarySeconds of the settings; 0 closes it at once.
    int SummarySeconds() const;

    // The folder the files of earlier runs that a scale gave (the sales, the readings) were moved
    // into at this run's clean-up, and their names; empty when none were. A move that failed
    // part-way leaves the ones moved before it.
    const QString& ArchiveFolder() const { return archiveFolder_; }
    const QStringList& ArchivedFiles() const { return archivedFiles_; }
    // The files the clean-up copied into the archive folder and left in place, since another
    // program holds them open, and who holds each, in the same order.
    const QStringList& CopiedFiles() const { return copiedFiles_; }
    const QList<Wording>& HeldWords() const { return heldWords_; }
    const QStringList& Holders() const { return holders_; }

private:
    void ListScales();
    // The value of one of our settings; throws RunError when it cannot be used.
    int SettingNumber(const NumberSetting& setting) const;
    int Autoload() const;
    // Within what the limit of open files allows, said once when that is fewer than asked.
    int Parallel();
    void RunJobs();
    void CleanUp();
    void Shutdown();
    void Terminate();

    QDateTime started_;
    QString appDir_;
    QList<QByteArray> arguments_;
    RunView& view_;
    RegionalSettings settings_;
    IniFile Settings;
    QStringList ComPortList;
    // The jobs' state, the list of scales included.
    std::unique_ptr<JobRun> jobs_;
    std::unique_ptr<Conversions> conversions_;

    QString archiveFolder_;
    QStringList archivedFiles_;
    QStringList copiedFiles_;
    QList<Wording> heldWords_;
    QStringList holders_;
    QStringList convertedFiles_;
    QString stopCause_;
    bool stoppedDuringJobs_ = false;
    QStringList startNotes_;
    bool fromList_ = false;
    QStringList errors_;
    bool noScalesFound_ = false;
    bool waitingForChoice_ = false;
    bool lookingOnly_ = false;
    bool serveAll_ = false;
    int parallelOption_ = 0;
    bool jobsStarted_ = false;
    bool writeFileMissing_ = false;
    bool error_ = false;
    bool stopped_ = false;
    bool terminated_ = false;
};

// Where the clean-up moves the files of earlier runs that a scale gave, one folder per run named
// by its start. How long a folder stays is [Global] ArchiveDays and ArchiveRuns of the settings.
inline constexpr char ArchiveFolderName[] = "archive";

// The first state text of every run, shown while the scales are looked for: the window shows it
// from its first frame.
QString SearchingText();

// The possible causes shown when no scale was found, one line each; PossibleCause gives a line in
// the user's language.
extern const char* const PossibleCauses[11];
QString PossibleCause(int line);

// The label of a scale's mode in the list: " (ZEMO)", " (KAV)", " (ДЛН)" or nothing.
QString ModeLabel(quint8 mode);
// A scale of the list as found: its item is the address and its mode's label.
ScaleEntry ListEntry(const QString& address, quint8 mode, bool ticked = true);
// The list's item texts.
QStringList ItemsOf(const QList<ScaleEntry>& scales);

}  // namespace tarvonix
