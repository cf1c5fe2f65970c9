// The program's entry: reads the command line, picks the window or the console, and runs.

#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <memory>

#include "app/CommandLine.h"
#include "app/Console.h"
#include "app/FolderLock.h"
#include "app/JobArguments.h"
#include "app/Main.h"
#include "app/StopSignals.h"
#include "app/TForm1.h"
#include "data/RegionalSettings.h"
#include "data/WorkingFiles.h"

using namespace tarvonix;

namespace {

bool DisplayAvailable(const CommandLine& line) {
    return line.platformChosen || qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ||
           qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// The folder of the executable with its links resolved, or the one --dir names.
QString WorkingFolder(const CommandLine& line) {
    if (!line.dir.isEmpty())
        return QFileInfo(line.dir).absoluteFilePath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
        .absolutePath();
}

// Says why the run does not start: on standard error, and in a message box for the window, since
// a run started from the desktop's menu has nobody reading standard error.
int Refuse(const QString& message, bool window) {
    std::fprintf(stderr, "tarvonix: %s\n", qPrintable(message));
    if (window)
        QMessageBox::critical(nullptr, QStringLiteral("tarvonix"), message);
    return ExitError;
}

}  // namespace

int main(int argc, char** argv) {
    // The job arguments are read before the toolkit takes its own options out of argv.
    const CommandLine line = ParseCommandLine(argc, argv);
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "tarvonix: %s\n", qPrintable(line.error));
        return ExitError;
    }
    if (line.help) {
        std::fputs(HelpText().toUtf8().constData(), stdout);
        return ExitDone;
    }
    if (line.version) {
        std::printf("tarvonix %s\n", TARVONIX_VERSION);
        return ExitDone;
    }

    StopSignals::Install();
    const bool window = !line.console && DisplayAvailable(line);
    std::unique_ptr<QCoreApplication> app;
    if (window)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    const RegionalSettings settings = SystemRegionalSettings();

    // Everything that can be refused is refused before the folder is touched.
    const QString invalid = JobArgumentsError(line.jobArguments, settings);
    if (!invalid.isEmpty())
        return Refuse(invalid, window);

    const QString folder = WorkingFolder(line);
    if (!QFileInfo(folder).isDir() || access(QFile::encodeName(folder).constData(), W_OK) != 0) {
        return Refuse(QStringLiteral("the working folder \"%1\" cannot be written; choose "
                                     "another with --dir DIR")
                          .arg(folder),
                      window);
    }
    FolderLock lock(folder);
    if (!lock.Take())
        return Refuse(lock.Refusal(), window);
    RemoveTemporaryLeftovers(folder);

    if (!window)
        return RunConsole(folder, line.jobArguments, settings, line.all);
    TForm1 form(folder, line.jobArguments, settings);
    if (line.all)
        form.Run().ServeAll();
    StopSignals::OnStop([&form](int) { form.close(); });
    return form.Exec();
}
