#include "app/run/ProgramRun.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "app/run/JobArguments.h"
#include "app/run/ProgramSettings.h"
#include "app/run/ScalesFile.h"
#include "app/system/StopSignals.h"
#include "app/system/System.h"
#include "data/Archive.h"
#include "data/FileIO.h"
#include "data/RunError.h"
#include "data/Windows1251.h"
#include "data/WorkingFiles.h"
#include "jobs/Receive.h"
#include "jobs/Transmit.h"
#include "link/ScaleSearch.h"
#include "link/SerialPort.h"
#include "protocol/ScaleFileNames.h"

namespace tarvonix {

const char* const PossibleCauses[11] = {
    QT_TRANSLATE_NOOP("Run", "Возможные причины:"),
    QT_TRANSLATE_NOOP("Run", "- общие:"),
    QT_TRANSLATE_NOOP("Run", "1. Весы не включены."),
    QT_TRANSLATE_NOOP("Run", "- при подключении по COM-порту:"),
    QT_TRANSLATE_NOOP("Run", "1. Неисправен интерфейсный кабель COM."),
    QT_TRANSLATE_NOOP("Run", "2. COM-порт отключен или отсутствует в системе."),
    QT_TRANSLATE_NOOP("Run", "3. COM-порт занят другим приложением."),
    QT_TRANSLATE_NOOP("Run", "- при подключении по Ethernet:"),
    QT_TRANSLATE_NOOP("Run", "1. Неисправен интерфейсный кабель Ethernet."),
    QT_TRANSLATE_NOOP("Run",
                      "2. Настройки сети в весах не соответствуют настройкам сети компьютера."),
    QT_TRANSLATE_NOOP("Run", "3. Обмен данными с весами блокирован брандмауэром системы."),
};

QString SearchingText() {
    return QCoreApplication::translate("Run", "Поиск весов...");
}

QString PossibleCause(int line) {
    return QCoreApplication::translate("Run", PossibleCauses[line]);
}

QString ModeLabel(quint8 mode) {
    switch (mode) {
        case 0:
            return QStringLiteral(" (ZEMO)");
        case 1:
            return QStringLiteral(" (KAV)");
        case 2:
            return QStringLiteral(" (ДЛН)");
        default:
            return {};
    }
}

ScaleEntry ListEntry(const QString& address, quint8 mode, bool ticked) {
    return ScaleEntry{address, mode, address + ModeLabel(mode), ticked};
}

QStringList ItemsOf(const QList<ScaleEntry>& scales) {
    QStringList items;
    for (const ScaleEntry& scale : scales)
        items << scale.item;
    return items;
}

namespace {

bool IsRealFolder(const QString& path) {
    return QFileInfo(path).isDir() && !QFileInfo(path).isSymLink();
}

// Removes the run folders of `archives` that have expired by `now`; anything else there stays.
void RemoveOldArchives(const QString& archives,
                       const QDateTime& now,
                       int days,
                       int keepRuns,
                       const QStringList& madeInOrder) {
    if (days == 0)
        return;
    // Only a real folder of ours is looked into; a link in its place is left alone.
    if (!IsRealFolder(archives))
        return;
    const QDir dir(archives);
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : ExpiredRunFolders(names, now, days, keepRuns, madeInOrder))
        RemoveEntry(dir.filePath(name));
}

// The archive's list of its run folders in the order they were made, with `made` added last and
// the folders that are gone left out; written only when that changes it.
void RecordRunOrder(const QString& archives, const QStringList& before, const QString& made) {
    if (!IsRealFolder(archives))
        return;
    const QDir dir(archives);
    QStringList order;
    for (const QString& name : before + QStringList{made}) {
        if (!name.isEmpty() && !order.contains(name) && IsRealFolder(dir.filePath(name)))
            order << name;
    }
    if (order != before)
        WriteRunOrder(archives, order);
}

}  // namespace

ProgramRun::ProgramRun(QString appDir,
                       QList<QByteArray> jobArguments,
                       RunView& view,
                       RegionalSettings settings)
    : started_(QDateTime::currentDateTime()),
      appDir_(std::move(appDir)),
      arguments_(std::move(jobArguments)),
      view_(view),
      settings_(std::move(settings)),
      jobs_(std::make_unique<JobRun>(appDir_, settings_, view_)),
      conversions_(std::make_unique<Conversions>(appDir_, settings_, view_.Bar())) {}

ProgramRun::~ProgramRun() {
    StopScalesThread();
}

void ProgramRun::WriteLog(const QString& message) {
    const QString path = QDir(appDir_).filePath(WorkingFile::MainLog);
    const QByteArray line =
        ToWindows1251(QTime::currentTime().toString(QStringLiteral("hh:mm:ss ")) + message) +
        "\r\n";
    if (!WriteLogFile(path, line, false))
        ThrowSystemError(errno, path, "cannot be written");
}

void ProgramRun::Start() {
    view_.ShowSmall();
    const QString log = QDir(appDir_).filePath(WorkingFile::MainLog);
    if (!WriteLogFile(log, {}, true))
        ThrowSystemError(errno, log, "cannot be written");
    WriteLog(QStringLiteral("Program Start"));
    for (const QString& note : std::as_const(startNotes_))
        WriteLog(note);
    // The TCP link is made per scale on port 5001; there is no client to set up beforehand.
    WriteLog(QStringLiteral("TCP Settings Completed"));
    ComPortList.clear();
    WriteLog(QStringLiteral("COM List Created"));

    // Which device each COM name opens comes from the settings, so they are read before the probe.
    const QString settingsFile = WorkingFilePath(appDir_, QString::fromLatin1(SettingsFileName));
    Settings = IniFile::Load(settingsFile);
    // The program refuses such settings before it starts; this guards a file changed since.
    if (const Wording error = SettingsError(Settings, settingsFile); !error.isEmpty())
        throw RunError::FromText(error);
    LoadPortMap(Settings);
    for (int n = 1; n <= PortCount; ++n) {
        PortNumber = n;
        if (OpenPort(PortQueueSize, PortQueueSize, PortBaudRate)) {
            WriteLog(QStringLiteral("Found COM%1").arg(n));
            ComPortList << QString::number(n);
            ClosePort();
        }
    }
    ScaleAddresses.clear();
    ScaleModes.clear();
    WriteLog(QStringLiteral("Scales List Created"));
    WriteLog(QStringLiteral("IniFile Created"));
    StartScalesThread(appDir_, ComPortList);
    WriteLog(QStringLiteral("Scales Searching Started"));
}

void ProgramRun::FindScales() {
    view_.ShowMessage(SearchingText());
    WriteLog(QStringLiteral("Find Scales..."));
    ListScales();
    WriteLog(QStringLiteral("Find Scales Completed"));
}

int ProgramRun::SettingNumber(const NumberSetting& setting) const {
    return SettingValue(Settings, setting,
                        WorkingFilePath(appDir_, QString::fromLatin1(SettingsFileName)));
}

int ProgramRun::Autoload() const {
    return SettingNumber(Setting::Autoload);
}

int ProgramRun::SummarySeconds() const {
    // Asked once the run is over, when an error has nowhere to go: the settings were checked at
    // the start.
    try {
        return SettingNumber(Setting::SummarySeconds);
    } catch (const RunError&) {
        return Setting::SummarySeconds.fallback;
    }
}

namespace {

// What one scale served at once may hold open, counted generously: its socket, the file it
// receives into, the file a conversion reads and the one it writes, its part folder while synced,
// and its thread's event loop.
constexpr int FilesPerScale = 8;
// The program's own: logs, the lock, the settings, the translations, the toolkit, the search.
constexpr int OwnFiles = 64;

}  // namespace

int ProgramRun::Parallel() {
    const int asked = parallelOption_ > 0 ? parallelOption_ : SettingNumber(Setting::Parallel);
    const int limit = System::OpenFileLimit();
    const int fits = limit == 0 ? asked : std::max(1, (limit - OwnFiles) / FilesPerScale);
    if (asked <= fits)
        return asked;
    const Wording warning =
        Translated("Run",
                   "%1 scales at once would need more open files than the system allows "
                   "(%2): serving %3 at once")
            .arg(asked)
            .arg(limit)
            .arg(fits);
    std::fprintf(stderr, "tarvonix: %s\n", warning.Shown().toUtf8().constData());
    WriteLog(QStringLiteral("   ") + warning.Logged());
    return fits;
}

void ProgramRun::ListScales() {
    WriteLog(QStringLiteral("   Inside FindScales"));
    const QString scalesFile = WorkingFilePath(appDir_, WorkingFile::ScalesList);
    if (!QFile::exists(scalesFile)) {
        RequestSearch();
        WriteLog(QStringLiteral("   Need to Search Set to True"));
        QThread::msleep(100);
        view_.WaitUntil([] { return SearchDone.load(std::memory_order_acquire); });
        WriteLog(QStringLiteral("   Search Completed"));
    } else {
        WriteLog(QStringLiteral("   IP File Processing..."));
        ScaleAddresses = ReadScalesFile(scalesFile);
        ScaleModes = QList<quint8>(ScaleAddresses.size(), 1);
        for (const QString& address : std::as_const(ScaleAddresses))
            WriteLog(QStringLiteral("   - ") + address);
        WriteLog(QStringLiteral("   IP File Processing Completed. %1 Scales Registered.")
                     .arg(ScaleAddresses.size()));
        fromList_ = true;
    }

    const qsizetype n = ScaleAddresses.size();
    if (n == 0) {
        WriteLog(QStringLiteral("   No Scales Found"));
        view_.ShowMessage(QCoreApplication::translate("Run", "Ни одни весы не найдены"));
        view_.ShowNoScalesFound();
        noScalesFound_ = true;
        return;
    }
    WriteLog(QStringLiteral("   Scales Found: %1").arg(n));
    view_.ShowMessage(QCoreApplication::translate("Run", "Найдено весов: %1").arg(n));
    QList<ScaleEntry>& scales = jobs_->scales;
    scales.clear();
    for (qsizetype i = 0; i < n; ++i) {
        scales << ListEntry(ScaleAddresses[i], i < ScaleModes.size() ? ScaleModes[i] : 1);
        WriteLog(QStringLiteral("   - ") + scales.last().item);
    }
    const QStringList items = ItemsOf(scales);
    view_.ListScales(items);
    // A run without jobs (the menu entry starts one) only looks at the scales: nothing to choose,
    // and every file of the folder but the logs stays as it was.
    if (arguments_.isEmpty()) {
        lookingOnly_ = true;
        view_.ShowScalesFound(items);
        return;
    }
    if (n > Autoload() && !serveAll_) {
        for (ScaleEntry& scale : scales)
            scale.ticked = false;
        scales.first().ticked = true;
        QList<bool> ticks(n, false);
        ticks[0] = true;
        view_.ShowScaleList(items, ticks);
        waitingForChoice_ = true;
        return;
    }
    view_.ShowMessage(QCoreApplication::translate("Run", "Анализ файлов..."));
    RunJobs();
    Shutdown();
}

void ProgramRun::ServeTicked() {
    waitingForChoice_ = false;
    if (!noScalesFound_) {
        const QList<bool> ticks = view_.Ticks();
        bool any = false;
        for (qsizetype i = 0; i < jobs_->scales.size(); ++i) {
            jobs_->scales[i].ticked = i < ticks.size() && ticks[i];
            any = any || jobs_->scales[i].ticked;
        }
        view_.ShowSmall();
        if (any) {
            view_.ShowMessage(QCoreApplication::translate("Run", "Анализ файлов..."));
            RunJobs();
        } else {
            // Nothing to serve: the previous run's files stay as they are.
            WriteLog(QStringLiteral("   No Scales Chosen"));
        }
    }
    Shutdown();
}

void ProgramRun::RunJobs() {
    // Closed before the jobs began: nothing served, and nothing in the folder is touched.
    if (view_.StopRequested()) {
        WriteLog(QStringLiteral("   Closed Before The Jobs"));
        return;
    }
    // The program refuses wrong arguments before it starts; this guards any other caller.
    const JobArgumentsPlan planned = PlanJobs(arguments_, settings_);
    jobsStarted_ = true;
    JobRun& jobs = *jobs_;

    // Guards a caller that serves a run without jobs after all: it leaves every file of the
    // folder but the logs as it was.
    if (arguments_.isEmpty()) {
        view_.ShowMessage(QCoreApplication::translate("Run", "Анализ файлов...OK"));
        return;
    }
    CleanUp();

    {
        BufferedWriter log(WorkingFilePath(appDir_, WorkingFile::JobArguments));
        for (const QByteArray& word : arguments_) {
            const QByteArray argument = System::RecordedArgument(word);
            log.Append(std::string_view(argument.constData(), size_t(argument.size())));
            log.Append("\r\n");
        }
        log.Commit();
    }

    ProgressBar& bar = view_.Bar();
    for (const ImportRequest& import : planned.imports) {
        if (!QFileInfo::exists(import.path)) {
            // Checked before the search too: this one went in the meantime.
            errors_ << QCoreApplication::translate("JobArguments", "job argument %1 \"%2\": %3")
                           .arg(import.position)
                           .arg(import.path, QCoreApplication::translate(
                                                 "JobArguments", "the file does not exist"));
            view_.ShowFileMissing(import.path);
            writeFileMissing_ = true;
            Terminate();
            return;
        }
        bar.SetTotalParts(QFileInfo(import.path).size());
        const CsvQuotes quotes = CsvQuotesValue(
            Settings, WorkingFilePath(appDir_, QString::fromLatin1(SettingsFileName)));
        if (import.kind == ProductsFile)
            conversions_->ImportProducts(import.path, WorkingFile::Products, quotes);
        else if (import.kind == TextsFile)
            conversions_->ImportTexts(import.path, quotes);
        else if (import.kind == ProductAdditionsFile)
            conversions_->ImportProducts(import.path, WorkingFile::ProductAdditions, quotes);
        const QString made = WorkingFilePath(appDir_, UploadFileName(import.kind));
        if (QFileInfo::exists(made) && !convertedFiles_.contains(QFileInfo(made).fileName()))
            convertedFiles_ << QFileInfo(made).fileName();
        bar.SetPartsComplete(0);
    }
    bar.SetPartsComplete(0);
    jobs.plan = planned.plan;
    jobs.parallel = Parallel();
    view_.ShowMessage(QCoreApplication::translate("Run", "Анализ файлов...OK"));
    if (jobs.parallel > 1)
        WriteLog(QStringLiteral("   Scales Served At Once: up to %1").arg(jobs.parallel));
    // Scales served at once show only a count: what came of each goes to the log. Replies that
    // failed their check are told in every run: what they carried is kept, but not trusted.
    auto logOutcomes = [&, logged = qsizetype(0)]() mutable {
        for (; logged < jobs.outcomes.size(); ++logged) {
            const ScaleOutcome& outcome = jobs.outcomes[logged];
            if (jobs.parallel > 1)
                WriteLog(QStringLiteral("   ") + outcome.Text(Wording::Form::Logged));
            for (const FileOutcome& file : outcome.files) {
                if (file.unsoundReplies == 0)
                    continue;
                const Wording warning = Translated("Run", "%1: %2: %3 replies failed their CRC")
                                            .arg(outcome.item)
                                            .arg(FileTitle(file.kind))
                                            .arg(file.unsoundReplies);
                std::fprintf(stderr, "tarvonix: %s\n", warning.Shown().toUtf8().constData());
                WriteLog(QStringLiteral("   ") + warning.Logged());
            }
        }
    };
    try {
        if (jobs.plan.upload)
            UploadJob(jobs);
        logOutcomes();
        if (jobs.plan.Downloads() && !view_.StopRequested())
            DownloadJob(jobs);
        logOutcomes();
        if (jobs.plan.Erases() && !view_.StopRequested())
            EraseJob(jobs);
        logOutcomes();
    } catch (...) {
        // What was done before the error is logged too; the error itself is the caller's.
        try {
            logOutcomes();
        } catch (...) {
        }
        throw;
    }
}

void ProgramRun::CleanUp() {
    // What a killed run left half made, and the folders of scales it served at once.
    RemoveTemporaryLeftovers(appDir_);
    const QDir dir(appDir_);
    const int days = SettingNumber(Setting::ArchiveDays);
    const QString archives = dir.filePath(QLatin1String(ArchiveFolderName));
    // Which runs were the last is told by the order they made their folders in, not by dates a
    // wrong clock gave them.
    const QStringList madeInOrder = ReadRunOrder(archives);
    RemoveOldArchives(archives, started_, days, SettingNumber(Setting::ArchiveRuns), madeInOrder);

    const CleanUpFiles files = FindCleanUpFiles(appDir_);
    for (const QString& name : files.deleted)
        RemoveWorkingFile(appDir_, name);
    // What a scale gave may be the only copy of what the scale no longer holds: it is moved aside,
    // never deleted, unless the settings ask for the old way.
    if (days == 0) {
        // As the files that cannot be moved: a file left behind would meet this run's.
        for (const QString& name : files.archived) {
            if (!RemoveEntry(dir.filePath(name)))
                ThrowSystemError(errno, dir.filePath(name),
                                 QT_TRANSLATE_NOOP("Files", "cannot be removed"));
        }
    } else if (!files.archived.isEmpty()) {
        MovedFiles moved;
        // What was moved before a file that could not be is told all the same.
        const auto note = qScopeGuard([&] {
            if (moved.folder.isEmpty())
                return;
            archiveFolder_ = moved.folder;
            archivedFiles_ = moved.names;
            copiedFiles_ = moved.copied;
        });
        try {
            MoveFilesIntoNewFolder(appDir_, files.archived,
                                   QDir(archives).filePath(RunFolderName(started_)), moved);
        } catch (...) {
            // The folder made is in the order too; the error that stopped the move is the one
            // told.
            try {
                RecordRunOrder(archives, madeInOrder, QFileInfo(moved.folder).fileName());
            } catch (...) {
            }
            throw;
        }
        WriteLog(QStringLiteral("   Archived: %1 Files Into %2")
                     .arg(moved.names.size())
                     .arg(QDir(appDir_).relativeFilePath(moved.folder)));
        // A file another program holds open stops only the reading that would replace it.
        for (const QString& name : moved.copied) {
            const QString holder = FileHolder(dir.filePath(name));
            const Wording held = FileInUseWords(dir.filePath(name), holder);
            holders_ << holder;
            heldWords_ << held;
            jobs_->heldFiles << name;
            std::fprintf(stderr, "tarvonix: %s\n", held.Shown().toUtf8().constData());
            WriteLog(QStringLiteral("   Copied, Left In Place: ") + held.Logged());
        }
        RecordRunOrder(archives, madeInOrder, QFileInfo(moved.folder).fileName());
        return;
    }
    RecordRunOrder(archives, madeInOrder, {});
}

void ProgramRun::Shutdown() {
    StopScalesThread();
    ComPortList.clear();
    Terminate();
}

void ProgramRun::Close() {
    StopScalesThread();
}

void ProgramRun::Terminate() {
    terminated_ = true;
    view_.Terminate();
}

void ProgramRun::NoteStopped(const QString& cause) {
    stopped_ = true;
    stoppedDuringJobs_ = stoppedDuringJobs_ || jobsStarted_;
    if (!stopCause_.isEmpty())
        return;
    if (!cause.isEmpty())
        stopCause_ = cause;
    else if (const int signal = StopSignals::Received())
        stopCause_ = QLatin1String(StopSignals::Name(signal));
    else
        stopCause_ = QStringLiteral("window");
}

ProgramRun::Unserved ProgramRun::WhyUnserved() const {
    if (error_)
        return Unserved::Error;
    if (writeFileMissing_)
        return Unserved::WriteFileMissing;
    if (stopped_ || view_.StopRequested())
        return Unserved::Stopped;
    if (waitingForChoice_)
        return Unserved::NotChosen;
    if (jobsStarted_ && arguments_.isEmpty())
        return Unserved::NoJobs;
    return Unserved::None;
}

int ProgramRun::ExitCode() const {
    if (error_ || writeFileMissing_)
        return ExitError;
    if (lookingOnly_)
        return ExitDone;
    if (!jobsStarted_)
        return ExitNothingServed;
    if (stopped_)
        return ExitIncomplete;
    for (const ScaleOutcome& outcome : jobs_->outcomes) {
        if (outcome.Shortfall())
            return ExitIncomplete;
    }
    return ExitDone;
}

}  // namespace tarvonix
