/*
 * Carries one run from start to exit code: it probes the serial ports, finds the scales, prepares
 * the working files and starts the jobs. FormCreate must come first, since it empties the log,
 * loads the settings and starts the search thread; Timer1Timer then enters FindScales. From there
 * the run either goes straight through RunJobs and Shutdown, or waits until OkButtonClick takes it
 * on. The search thread and this code share the scale lists and the SearchRequested and SearchDone
 * flags. ExitCode reads the flags these steps leave behind.
 */
#include "app/Main.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QThread>

#include "app/JobArguments.h"
#include "app/ScalesFile.h"
#include "data/FileIO.h"
#include "data/Numbers.h"
#include "data/RunError.h"
#include "data/WorkingFiles.h"
#include "link/SerialPort.h"
#include "link/Thread2.h"
#include "protocol/Receive.h"
#include "protocol/Transmit.h"

namespace tarvonix {
namespace {

const QString MainLogName = QStringLiteral("Tv.log");
const QString ScalesFileName = QStringLiteral("Scales.txt");

// Working files of an earlier run, removed before the jobs start.
const char* const WorkingFiles[] = {"products.dat", "products.add", "format.dat",
                                    "barcode.dat",  "logo.dat",     "text.dat",
                                    "keyboard.dat", "totals.dat",   "summary.dat"};
const char* const LaterWorkingFiles[] = {"salesmen.dat", "zemo.dat", "dln.dat"};

}  // namespace

// The size is part of the declaration: taking a line out without lowering 11 would leave a null
// pointer at the end.
const char* const PossibleCauses[11] = {
    "Возможные причины:",
    "- общие:",
    "1. Весы не включены.",
    "- при подключении по COM-порту:",
    "1. Неисправен интерфейсный кабель COM.",
    "2. COM-порт отключен или отсутствует в системе.",
    "3. COM-порт занят другим приложением.",
    "- при подключении по Ethernet:",
    "1. Неисправен интерфейсный кабель Ethernet.",
    "2. Настройки сети в весах не соответствуют настройкам сети компьютера.",
    "3. Обмен данными с весами блокирован брандмауэром системы.",
};

// The suffix brings its own leading space, so it can be appended to an address as it is; a mode
// other than 0, 1 or 2 adds nothing.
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

// jobs_ and conversions_ are built from the members appDir_ and settings_, not from the
// parameters, which have been moved from by then. Those members must therefore stay declared ahead
// of the two in the class.
ProgramRun::ProgramRun(QString appDir,
                       QList<QByteArray> jobArguments,
                       RunView& view,
                       RegionalSettings settings)
    : appDir_(std::move(appDir)),
      arguments_(std::move(jobArguments)),
      view_(view),
      settings_(std::move(settings)),
      jobs_(std::make_unique<JobRun>(appDir_, settings_, view_)),
      conversions_(std::make_unique<Conversions>(appDir_, settings_, view_.Bar())) {}

// Also covers a run that ends by an exception before Shutdown. After a normal Shutdown this is a
// further call, so StopScalesThread has to bear being called again.
ProgramRun::~ProgramRun() {
    StopScalesThread();
}

// Opens and closes the log for each line, so no handle stays open between calls. A log that cannot
// be opened or takes fewer bytes than given throws, which ends the step that was being logged.
void ProgramRun::WriteLog(const QString& message) {
    QFile log(QDir(appDir_).filePath(MainLogName));
    QStringEncoder encoder("windows-1251");
    const QByteArray line =
        encoder.encode(QTime::currentTime().toString(QStringLiteral("hh:mm:ss ")) + message) +
        "\r\n";
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append) || log.write(line) != line.size())
        ThrowFileError(log);
}

void ProgramRun::FormCreate() {
    view_.ShowSmall();
    {
        // The inner block closes this handle before WriteLog opens the same file again to append.
        QFile log(QDir(appDir_).filePath(MainLogName));
        if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ThrowFileError(log);
    }
    WriteLog(QStringLiteral("Program Start"));
    // The TCP link is made per scale on port 5001; there is no client to set up beforehand.
    WriteLog(QStringLiteral("TCP Settings Completed"));
    ComPortList.clear();
    WriteLog(QStringLiteral("COM List Created"));

    // Which device each COM name opens comes from the settings, so they are read before the probe.
    Settings = IniFile::Load(WorkingFilePath(appDir_, QString::fromLatin1(SettingsFileName)));
    LoadPortMap(Settings);
    for (int n = 1; n <= PortCount; ++n) {
        // OpenPort takes no port argument; the shared PortNumber tells it which one, so it must be
        // set before the call. A port that opens is closed again at once, leaving it free for the
        // search.
        PortNumber = n;
        if (OpenPort(PortQueueSize, PortQueueSize, PortBaudRate)) {
            WriteLog(QStringLiteral("Found COM%1").arg(n));
            ComPortList << QString::number(n);
            ClosePort();
        }
    }
    // Emptied before the thread starts, so that clearing cannot wipe out or race with what the
    // search finds.
    ScaleAddresses.clear();
    ScaleModes.clear();
    WriteLog(QStringLiteral("Scales List Created"));
    WriteLog(QStringLiteral("IniFile Created"));
    StartScalesThread(appDir_, ComPortList);
    WriteLog(QStringLiteral("Scales Searching Started"));
}

void ProgramRun::Timer1Timer() {
    view_.ShowMessage(QStringLiteral("Поиск весов..."));
    WriteLog(QStringLiteral("Find Scales..."));
    // FindScales may run the jobs and Shutdown before it returns, so the "Completed" line can come
    // after the whole run in the log.
    FindScales();
    WriteLog(QStringLiteral("Find Scales Completed"));
}

// The largest number of scales served without asking. A value that is not a number counts as 1, so
// two scales then bring up the list; 0 asks even for a single one.
int ProgramRun::Autoload() const {
    const QByteArray value = Settings.Value("Global", "Autoload", QByteArray());
    return ParseInt32(std::string_view(value.constData(), size_t(value.size()))).value_or(1);
}

void ProgramRun::ReadScalesFile(const QString& path) {
    ScaleAddresses.clear();
    ScaleModes.clear();
    LineReader lines(path);
    // The step expression runs on `continue` too, so only the very first line of the file is
    // passed as the first, even when it holds no address.
    for (bool firstLine = true; !lines.AtEnd(); firstLine = false) {
        const std::optional<QString> address = ScalesFileAddress(lines.ReadLine(), firstLine);
        if (!address)
            continue;
        ScaleAddresses << *address;
        // Keeps both lists the same length; scales from the file are all given mode 1, which
        // ModeLabel shows as KAV.
        ScaleModes << 1;
        WriteLog(QStringLiteral("   - ") + *address);
    }
    WriteLog(QStringLiteral("   IP File Processing Completed. %1 Scales Registered.")
                 .arg(ScaleAddresses.size()));
}

void ProgramRun::FindScales() {
    WriteLog(QStringLiteral("   Inside FindScales"));
    const QString scalesFile = WorkingFilePath(appDir_, ScalesFileName);
    if (!QFile::exists(scalesFile)) {
        // An existing scales file replaces the search altogether; the thread is asked to search
        // only without one.
        SearchRequested.store(true, std::memory_order_release);
        WriteLog(QStringLiteral("   Need to Search Set to True"));
        QThread::msleep(100);
        // The acquire load makes the lists the thread filled before a release store of SearchDone
        // visible here. Reading them before this wait ends would be a data race.
        view_.WaitUntil([] { return SearchDone.load(std::memory_order_acquire); });
        WriteLog(QStringLiteral("   Search Completed"));
    } else {
        WriteLog(QStringLiteral("   IP File Processing..."));
        ReadScalesFile(scalesFile);
        fromList_ = true;
    }

    const qsizetype n = ScaleAddresses.size();
    // Returns without Shutdown: the view stays up with its message, and OkButtonClick later skips
    // the jobs and shuts down. As jobsStarted_ stays false, the exit code is ExitNothingServed
    // unless an error is set.
    if (n == 0) {
        WriteLog(QStringLiteral("   No Scales Found"));
        view_.ShowMessage(QStringLiteral("Ни одни весы не найдены"));
        view_.ShowNoScalesFound();
        noScalesFound_ = true;
        return;
    }
    WriteLog(QStringLiteral("   Scales Found: %1").arg(n));
    view_.ShowMessage(QStringLiteral("Найдено весов: %1").arg(n));
    items_.clear();
    for (qsizetype i = 0; i < n; ++i) {
        items_ << ScaleAddresses[i] + ModeLabel(i < ScaleModes.size() ? ScaleModes[i] : 1);
        addresses_ << ScaleAddresses[i];
        WriteLog(QStringLiteral("   - ") + items_.last());
    }
    view_.ListScales(items_);
    QList<bool> ticks(n, true);
    // With Autoload at 2, two scales are served at once, while three show the list with the first
    // one ticked, and the run goes on in OkButtonClick. serveAll_ skips the question whatever the
    // number.
    if (n > Autoload() && !serveAll_) {
        ticks.fill(false);
        ticks[0] = true;
        view_.ShowScaleList(items_, ticks);
        view_.ShowMessage(QStringLiteral("Выберите весы и нажмите кнопку \"OK\""));
        waitingForChoice_ = true;
        return;
    }
    jobs_->Ticked = ticks;
    view_.ShowMessage(QStringLiteral("Анализ файлов..."));
    RunJobs();
    Shutdown();
}

void ProgramRun::OkButtonClick() {
    waitingForChoice_ = false;
    if (!noScalesFound_) {
        jobs_->Ticked = view_.Ticks();
        view_.ShowSmall();
        if (jobs_->Ticked.contains(true)) {
            view_.ShowMessage(QStringLiteral("Анализ файлов..."));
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
    // The program refuses such arguments before it starts; this guards any other caller.
    const QString invalid = JobArgumentsError(arguments_, settings_);
    if (!invalid.isEmpty())
        throw RunError::FromText(invalid);
    // Set after the last check and before the first file is removed: from here on ExitCode no
    // longer reports that nothing was served.
    jobsStarted_ = true;
    JobRun& jobs = *jobs_;
    jobs.ScaleAddresses = ScaleAddresses;
    jobs.ItemTexts = items_;
    // Ticks are matched to scales by position, so a list of another length cannot be used and
    // every scale is served instead.
    if (jobs.Ticked.size() != items_.size())
        jobs.Ticked = QList<bool>(items_.size(), true);

    for (const char* name : WorkingFiles)
        RemoveWorkingFile(appDir_, QString::fromLatin1(name));
    for (const QString& name : MatchWorkingFiles(appDir_, QStringLiteral("transact*.*")))
        QFile::remove(QDir(appDir_).filePath(name));
    for (const char* name : LaterWorkingFiles)
        RemoveWorkingFile(appDir_, QString::fromLatin1(name));

    jobs.ReadKinds.clear();
    jobs.EraseKinds.clear();
    {
        // Records the arguments one per line, byte for byte as given, before any of them is acted
        // on.
        BufferedWriter log(WorkingFilePath(appDir_, QStringLiteral("log.dat")));
        for (const QByteArray& argument : arguments_) {
            log.Append(std::string_view(argument.constData(), size_t(argument.size())));
            log.Append("\r\n");
        }
        log.Commit();
    }

    // One bit per job word: 1 for WRITE, 2 for READ, 4 for ERASE. The loop only prepares; the
    // scales' jobs follow it in that fixed order, whatever the order of the arguments. ERASE then
    // WRITE gives 5, and the upload still comes before the erase.
    unsigned jobFlags = 0;
    ProgressBar& bar = view_.Bar();
    for (qsizetype t = 0; t + 3 <= arguments_.size(); t += 3) {
        const QByteArray& word = arguments_[t];
        const int kind = ParseKind(arguments_[t + 1]);
        const QByteArray& third = arguments_[t + 2];
        if (word == "WRITE") {
            const QString path = QFile::decodeName(third);
            // One missing file gives up the whole run before any of the three jobs starts, even if
            // earlier triples were already converted. writeFileMissing_ turns the exit code into
            // ExitError.
            if (!QFileInfo::exists(path)) {
                view_.ShowMessage(QStringLiteral("Файл \"%1\" не найден").arg(path));
                view_.Pause(2000);
                writeFileMissing_ = true;
                Terminate();
                return;
            }
            // Progress is measured against the file's size in bytes, so the total is set anew for
            // each file before its conversion.
            bar.SetTotalParts(QFileInfo(path).size());
            if (kind == 1)
                conversions_->ImportProducts(path, QStringLiteral("products.dat"));
            else if (kind == 5)
                conversions_->ImportTexts(path);
            else if (kind == 101)
                conversions_->ImportProducts(path, QStringLiteral("products.add"));
            bar.SetPartsComplete(0);
            jobFlags |= 1;
        } else if (word == "READ") {
            // A later READ 8 overwrites the date of an earlier one, while the kinds are all kept
            // in order, repeats included.
            if (kind == 8)
                jobs.ReadDateText = third;
            jobs.ReadKinds << kind;
            bar.SetPartsComplete(0);
            jobFlags |= 2;
        } else if (word == "ERASE") {
            jobs.EraseKinds << kind;
            bar.SetPartsComplete(0);
            jobFlags |= 4;
        }
    }
    view_.ShowMessage(QStringLiteral("Анализ файлов...OK"));
    if (jobFlags & 1)
        UploadJob(jobs);
    // A stop asked for during one job keeps the next from starting.
    if ((jobFlags & 2) && !view_.StopRequested())
        DownloadJob(jobs);
    if ((jobFlags & 4) && !view_.StopRequested())
        EraseJob(jobs);
}

void ProgramRun::Shutdown() {
    // The thread was started with ComPortList, so it is stopped before the list is cleared.
    StopScalesThread();
    ComPortList.clear();
    Terminate();
}

void ProgramRun::FormClose() {
    StopScalesThread();
}

// Ends the view but leaves the search thread alone; RunJobs calls this for a missing file, and
// Shutdown then stops the thread and calls it again.
void ProgramRun::Terminate() {
    terminated_ = true;
    view_.Terminate();
}

// The order of the tests is the order of weight: an error outweighs everything, and a run whose
// jobs never began is not called incomplete. One scale with a shortfall among three is enough for
// ExitIncomplete.
int ProgramRun::ExitCode() const {
    if (error_ || writeFileMissing_)
        return ExitError;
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
