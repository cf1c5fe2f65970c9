#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "../jobs/JobSupport.h"

namespace tarvonix::test {

// A working folder for one run of the program: "Scales.txt" instead of a network search, and
// every COM name disabled (or mapped to a pseudo-terminal) so that no real device is opened.
class ProgramFolder {
public:
    ProgramFolder() { WriteSettings({}); }

    QString Path() const { return dir_.path(); }
    QString File(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    bool Write(const QString& name, const QByteArray& bytes) const {
        return WriteFile(File(name), bytes);
    }
    QByteArray Read(const QString& name) const { return ReadFile(File(name)); }

    // "Tarvonix.ini" with `extra` lines and a [Ports] section that maps COM3 to `com3` (if given).
    void WriteSettings(const QByteArray& extra, const QString& com3 = {}) const {
        Write(QStringLiteral("Tarvonix.ini"), extra + "\r\n" + PortsSection(com3));
    }

    // The log's messages without their time stamps.
    QStringList LogLines(const QString& name) const {
        QStringList lines;
        for (const QByteArray& line : Read(name).split('\n')) {
            if (line.size() > 9)
                lines << QString::fromUtf8(line.mid(9)).remove(QLatin1Char('\r'));
        }
        return lines;
    }

private:
    QTemporaryDir dir_;
};

struct ProgramResult {
    int exitCode = -1;
    QString output;
    QString errors;
};

// Runs tarvonix in the console on `folder` with `arguments` after the options.
inline ProgramResult RunProgram(const ProgramFolder& folder,
                                const QStringList& arguments,
                                const QStringList& options = {QStringLiteral("--console")},
                                int timeoutMs = 60000) {
    EnsureApplication();
    QProcess process;
    process.setWorkingDirectory(folder.Path());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // Russian regional settings, whether or not the locale is installed: Qt reads the name.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(
        QDir(qEnvironmentVariable("TARVONIX_BIN_DIR")).filePath(QStringLiteral("tarvonix")),
        options + QStringList{QStringLiteral("--dir"), folder.Path()} + arguments);
    ProgramResult result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

}  // namespace tarvonix::test
