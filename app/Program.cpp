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
#include "app/TForm1.h"
#include "data/RegionalSettings.h"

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

}  // namespace

int main(int argc, char** argv) {
    // The job arguments are read before the toolkit takes its own options out of argv.
    const CommandLine line = ParseCommandLine(argc, argv);
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "tarvonix: %s\n", qPrintable(line.error));
        return 2;
    }
    if (line.help) {
        std::fputs(HelpText().toUtf8().constData(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("tarvonix %s\n", TARVONIX_VERSION);
        return 0;
    }

    const QString folder = WorkingFolder(line);
    if (!QFileInfo(folder).isDir() || access(QFile::encodeName(folder).constData(), W_OK) != 0) {
        const QString message =
            QStringLiteral(
                "the working folder \"%1\" cannot be written; choose another with "
                "--dir DIR")
                .arg(folder);
        std::fprintf(stderr, "tarvonix: %s\n", qPrintable(message));
        // Started from the desktop's menu, nobody would see standard error.
        if (!line.console && DisplayAvailable(line)) {
            QApplication app(argc, argv);
            QMessageBox::critical(nullptr, QStringLiteral("tarvonix"), message);
        }
        return 2;
    }

    if (line.console || !DisplayAvailable(line)) {
        QCoreApplication app(argc, argv);
        return RunConsole(folder, line.jobArguments, SystemRegionalSettings());
    }
    QApplication app(argc, argv);
    TForm1 form(folder, line.jobArguments, SystemRegionalSettings());
    return form.Exec();
}
