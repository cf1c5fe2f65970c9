// The program's entry: reads the command line, picks the window or the console, and runs.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/frontends/Console.h"
#include "app/frontends/MainWindow.h"
#include "app/run/CommandLine.h"
#include "app/run/FolderLock.h"
#include "app/run/JobArguments.h"
#include "app/run/Language.h"
#include "app/run/ProgramRun.h"
#include "app/run/ProgramSettings.h"
#include "app/run/RunReport.h"
#include "app/run/WorkingFolderSetting.h"
#include "app/system/StopSignals.h"
#include "app/system/System.h"
#include "data/IniFile.h"
#include "data/RegionalSettings.h"
#include "data/RunError.h"
#include "data/WorkingFiles.h"

using namespace tarvonix;

namespace {

bool DisplayAvailable(const CommandLine& line) {
    return line.platformChosen || qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ||
           System::DisplayAvailable();
}

// The one --dir names; else the one the installation names beside the program; else the folder
// of the executable with its links resolved. `error` says why the installation's setting cannot
// be used.
QString WorkingFolder(const CommandLine& line, QString* error) {
    // A name whose bytes do not decode is reached by those bytes, not by another folder whose
    // name holds a replacement character.
    if (!line.dirBytes.isEmpty()) {
        const QString path = FolderPathOf(line.dirBytes);
        if (path.startsWith(QLatin1String("/proc/self/fd/")))
            return path;
        return QFileInfo(path.isEmpty() ? line.dir : path).absoluteFilePath();
    }
    if (!line.dir.isEmpty())
        return QFileInfo(line.dir).absoluteFilePath();
    const QString program = System::ExecutableFolder();
    const WorkingFolderSetting setting = ReadWorkingFolderSetting(program);
    *error = setting.error;
    return setting.folder.isEmpty() ? program : setting.folder;
}

// Says why the run does not start: on standard error, and in a message box for the window, since
// a run started from the desktop's menu has nobody reading standard error.
int Refuse(const QString& message, const QString& windowMessage, bool window) {
    std::fprintf(stderr, "tarvonix: %s\n", qPrintable(message));
    if (window)
        QMessageBox::critical(nullptr, QStringLiteral("tarvonix"), windowMessage);
    return ExitError;
}

int Refuse(const QString& message, bool window) {
    return Refuse(message, message, window);
}

// The same about a file: the box names it by `path`, elided in the middle, and holds the whole
// path in its details.
int RefuseFile(const QString& message,
               const QString& windowMessage,
               const QString& path,
               bool window) {
    std::fprintf(stderr, "tarvonix: %s\n", qPrintable(message));
    if (window)
        ShowFileMessage(nullptr, QStringLiteral("tarvonix"), windowMessage, path,
                        QStringLiteral("FileRefused"));
    return ExitError;
}

// Names who can help: an administrator, when the folder's group may write it (the installed
// folder's group is tarvonix), or the user, with a folder of their own. The window speaks to a
// shop's staff, so in plainer words. `path` reaches the folder, `folder` names it in the messages.
int RefuseNotWritable(const QString& path, const QString& folder, bool window) {
    const QString writers = System::WritingGroup(path);
    if (writers.isEmpty()) {
        return Refuse(QCoreApplication::translate("Start",
                                                  "the working folder \"%1\" cannot be written; "
                                                  "choose another with --dir DIR")
                          .arg(folder),
                      QCoreApplication::translate("Start",
                                                  "В рабочую папку «%1» нельзя записывать.\n"
                                                  "Укажите другую папку: tarvonix --dir ПАПКА")
                          .arg(folder),
                      window);
    }
    const QString user = System::UserName();
    return Refuse(
        QCoreApplication::translate(
            "Start",
            "the working folder \"%1\" cannot be written by the user %2; an "
            "administrator can add the user to the group %3 (adduser %2 "
            "%3; it takes effect at the next login), or choose another "
            "folder with --dir DIR")
            .arg(folder, user, writers),
        QCoreApplication::translate("Start",
                                    "Пользователь %2 не может записывать в рабочую папку «%1».\n"
                                    "Администратор может добавить его в группу %3 "
                                    "(adduser %2 %3); это подействует после нового входа в "
                                    "систему.\nИли укажите другую папку: tarvonix --dir ПАПКА")
            .arg(folder, user, writers),
        window);
}

// Why the result file cannot be written where `line` says; empty when it can (or none is asked).
QString ReportPlaceError(const CommandLine& line) {
    const QString path = ReportPathOf(line);
    if (path.isEmpty() || path == QLatin1String(StandardOutputName))
        return {};
    const QString shown = System::ArgumentBytes(line.report) == line.reportBytes
                              ? line.report
                              : ShownName(line.reportBytes);
    QString why = ReportTargetRefusal(path);
    if (!ReportNameDecodes(line)) {
        why =
            QCoreApplication::translate("Start", "its name is not valid in the system's encoding");
    } else if (why.isEmpty() && System::KindOf(path) != System::EntryKind::Stream) {
        const QFileInfo folder(QFileInfo(path).absolutePath());
        if (!folder.isDir())
            why = QCoreApplication::translate("Start", "its folder \"%1\" does not exist")
                      .arg(folder.filePath());
        else if (!System::CanWriteIn(folder.filePath()))
            why = QCoreApplication::translate("Start", "its folder \"%1\" cannot be written")
                      .arg(folder.filePath());
    }
    return why.isEmpty() ? QString()
                         : QCoreApplication::translate(
                               "Start", "the result file \"%1\" cannot be written: %2")
                               .arg(shown, why);
}

// Why the settings file of `folder` (named in `shown`) cannot be used; empty when it can. A file
// that cannot be read at all is left to the run, which says so as for any other file.
QString SettingsRefusal(const QString& folder, const QString& shown) {
    const QString path = WorkingFilePath(folder, QString::fromLatin1(SettingsFileName));
    IniFile settings;
    try {
        settings = IniFile::Load(path);
    } catch (const RunError&) {
        return {};
    }
    return SettingsError(settings, QDir(shown).filePath(QFileInfo(path).fileName())).Shown();
}

}  // namespace

// The result file of --report, written at every end of a run that read its command line.
class Ending {
public:
    explicit Ending(const CommandLine& line) : path_(ReportPathOf(line)) {
        facts_.started = QDateTime::currentDateTime();
        facts_.jobArguments = line.jobArguments;
    }

    void SetFolder(const QString& folder) { facts_.workingFolder = folder; }
    void NoteError(const QString& error) { facts_.errors << error; }
    // The result file's place was refused: that refusal is the one error, not a write that fails
    // again at the end.
    void DropTarget() { path_.clear(); }

    // Returns the exit code; a result file that cannot be written is an error of its own.
    int Finish(int exitCode, const ProgramRun* run = nullptr) {
        if (path_.isEmpty())
            return exitCode;
        facts_.ended = QDateTime::currentDateTime();
        facts_.exitCode = exitCode;
        facts_.run = run;
        if (run)
            facts_.errors += run->Errors();
        QString why;
        if (WriteReport(path_, ReportJson(facts_), why))
            return exitCode;
        std::fprintf(
            stderr, "tarvonix: %s\n",
            qPrintable(QCoreApplication::translate("Start", "the result file cannot be written: %1")
                           .arg(why)));
        return std::max(exitCode, int(ExitError));
    }

private:
    QString path_;
    RunFacts facts_;
};

int main(int argc, char** argv) {
    System::RestrictLibrarySearch();
    // Many scales served at once hold many sockets and files.
    System::OpenFileLimit();
    // On Windows the words of the wide command line, which argv may have lost characters of.
    std::vector<QByteArray> words = System::ProgramArguments(argc, argv);
    std::vector<char*> wordPointers;
    for (QByteArray& word : words)
        wordPointers.push_back(word.data());
    wordPointers.push_back(nullptr);
    argc = int(words.size());
    argv = wordPointers.data();

    // Which application object the run needs follows from the command line, and the language of
    // what it says needs that object: the line is read once to choose, and again, for its texts,
    // once the translations are in. The toolkit takes its own options out of a copy of argv, so
    // the job arguments are read from the whole.
    const CommandLine first = ParseCommandLine(argc, argv);
    const bool window = first.error.isEmpty() && !first.help && !first.version && !first.console &&
                        DisplayAvailable(first);
    std::vector<char*> toolkitArguments(argv, argv + argc + 1);
    int toolkitCount = argc;
    std::unique_ptr<QCoreApplication> app;
    if (window) {
        System::CloseOwnConsole();
        app = std::make_unique<QApplication>(toolkitCount, toolkitArguments.data());
    } else {
        // The console integrates with no GLib loop, and Qt's own dispatcher wakes no thread each
        // time a socket's notifier is switched on and off: a frame costs fewer system calls.
        if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
            qputenv("QT_NO_GLIB", "1");
        app = std::make_unique<QCoreApplication>(toolkitCount, toolkitArguments.data());
    }
    InstallTranslations();
    const CommandLine line = ParseCommandLine(argc, argv);
    Ending ending(line);
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "tarvonix: %s\n", qPrintable(line.error));
        ending.NoteError(line.error);
        return ending.Finish(ExitError);
    }
    if (line.help) {
        std::fputs(HelpText().toUtf8().constData(), stdout);
        return ExitDone;
    }
    if (line.version) {
        std::printf("tarvonix %s\n", TARVONIX_VERSION);
        return ExitDone;
    }

    System::PrepareConsole();
    StopSignals::Install();
    const RegionalSettings settings = SystemRegionalSettings();
    const auto refused = [&](const QString& message, int code) {
        ending.NoteError(message);
        return ending.Finish(code);
    };

    // Everything that can be refused is refused before the folder is touched.
    const QString invalid = JobArgumentsError(line.jobArguments, settings);
    if (!invalid.isEmpty())
        return refused(invalid, Refuse(invalid, window));
    QString unreadableShown;
    QString unreadablePath;
    const QString unreadable =
        WriteFilesError(PlanJobs(line.jobArguments, settings), &unreadableShown, &unreadablePath);
    if (!unreadable.isEmpty())
        return refused(unreadable, RefuseFile(unreadable, unreadableShown, unreadablePath, window));
    // A result file that could not be written at the end would leave the caller blind to what
    // the jobs did, erases included: its folder must take it before anything runs.
    if (const QString why = ReportPlaceError(line); !why.isEmpty()) {
        ending.DropTarget();
        return refused(why, Refuse(why, window));
    }

    QString settingError;
    const QString folder = WorkingFolder(line, &settingError);
    if (!settingError.isEmpty())
        return refused(settingError, Refuse(settingError, window));
    // How messages name the folder: as given, when a path of another form reaches it.
    const QString shown =
        line.dirBytes.isEmpty() || System::ArgumentBytes(line.dir) == line.dirBytes
            ? QFileInfo(folder).absoluteFilePath()
            : QDir::current().absoluteFilePath(ShownName(line.dirBytes));
    ending.SetFolder(shown);
    if (!QFileInfo(folder).isDir() || !System::CanWriteIn(folder))
        return refused(
            QCoreApplication::translate("Start", "the working folder \"%1\" cannot be written")
                .arg(shown),
            RefuseNotWritable(folder, shown, window));
    // Settings that do not say what they mean stop the run before the folder is touched.
    if (const QString bad = SettingsRefusal(folder, shown); !bad.isEmpty())
        return refused(bad, Refuse(bad, window));
    System::ShareNewFilesWithGroup(folder);
    FolderLock lock(folder, shown);
    if (!lock.Take())
        return refused(lock.Refusal(), Refuse(lock.Refusal(), window));

    const auto prepare = [&line, &lock](ProgramRun& run) {
        if (!lock.TakenOver().isEmpty())
            run.NoteAtStart(lock.TakenOver());
        if (line.all)
            run.ServeAll();
        if (line.parallel > 0)
            run.ServeAtOnce(line.parallel);
    };
    if (!window) {
        int exitCode = ExitError;
        // Standard output carries the result file alone when it is one.
        RunConsole(
            folder, line.jobArguments, settings, prepare,
            [&](const ProgramRun& run, int code) { exitCode = ending.Finish(code, &run); },
            line.report == QLatin1String(StandardOutputName) ? stderr : stdout, line.quiet);
        return exitCode;
    }
    TForm1 form(folder, line.jobArguments, settings);
    prepare(form.Run());
    StopSignals::OnStop([&form](int) { form.close(); });
    const int exitCode = form.Exec();
    // A stop signal closes the window; one that came while the scales were chosen ended the run
    // without a stop of the jobs, and is told all the same.
    if (const int signal = StopSignals::Received(); signal && form.Run().StopCause().isEmpty())
        form.Run().NoteStopped(QLatin1String(StopSignals::Name(signal)));
    // The result file is written before the summary shows, so a caller that reads it does not
    // wait for the user; the exit code stays the one written.
    const int written = ending.Finish(exitCode, &form.Run());
    form.ShowSummary();
    return written;
}
