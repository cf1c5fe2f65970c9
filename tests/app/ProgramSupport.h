#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "../jobs/JobSupport.h"

namespace tarvonix::test {

// A products CSV of one product, in Windows-1251 with a decimal comma, as a back office writes it.
inline const QByteArray ProductsCsv =
    "PLU;TYPE;LABEL_NUMBER;BARCODE_NUMBER;BARCODE_PREFIX;PRICE;TARE;CODE;BEST_BEFORE;SHELF_LIFE;"
    "CERTIFICATE;GROUP;CENTERING;NAME;CONTENT;INFO_TYPE;INFO\r\n"
    "12;0;1;2;22;99,90;0;0;0;0;;3;0;\xcc\xee\xeb\xee\xea\xee;;0;\r\n";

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

// The file names and contents of a folder.
inline QMap<QString, QByteArray> FolderFiles(const QString& path) {
    QMap<QString, QByteArray> files;
    const QDir dir(path);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(name, ReadFile(dir.filePath(name)));
    return files;
}

struct ProgramResult {
    int exitCode = -1;
    QString output;
    QString errors;
    QJsonObject report;  // the result file the run wrote, checked against its schema
};

// Checks a result file against docs/report.schema.json; empty when it conforms, else why not.
inline QString ReportSchemaError(const QString& path) {
    static const char* const check =
        "import json, sys, jsonschema\n"
        "schema = json.load(open(sys.argv[1]))\n"
        "try:\n"
        "    jsonschema.validate(json.load(open(sys.argv[2])), schema,\n"
        "                        format_checker=jsonschema.FormatChecker())\n"
        "except jsonschema.ValidationError as e:\n"
        "    print(e.message, 'at', list(e.absolute_path)); sys.exit(1)\n";
    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(check),
                  QDir(QStringLiteral(TARVONIX_SOURCE_DIR))
                      .filePath(QStringLiteral("docs/report.schema.json")),
                  path});
    if (!python.waitForFinished(60000))
        return QStringLiteral("the schema check did not end");
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return QString::fromUtf8(python.readAll());
    return {};
}

// Reads and checks the result file at `path`; a failure of the current test when it is missing or
// does not conform.
inline QJsonObject CheckedReport(const QString& path) {
    const QString error = ReportSchemaError(path);
    if (!error.isEmpty()) {
        ADD_FAILURE() << "result file " << path.toStdString() << ": " << error.toStdString();
        return {};
    }
    return QJsonDocument::fromJson(ReadFile(path)).object();
}

// The job `job` ("upload", "download", "erase") of the scale at `index` in a result file; empty
// when there is none.
inline QJsonObject ReportedJob(const QJsonObject& report, int index, const char* job) {
    const QJsonObject scale = report.value(QStringLiteral("scales")).toArray()[index].toObject();
    for (const QJsonValue& value : scale.value(QStringLiteral("jobs")).toArray()) {
        if (value.toObject().value(QStringLiteral("job")).toString() == QLatin1String(job))
            return value.toObject();
    }
    return {};
}

inline QString ProgramPath() {
    return QDir(qEnvironmentVariable("TARVONIX_BIN_DIR")).filePath(QStringLiteral("tarvonix"));
}

// Russian regional settings, whether or not the locale is installed (Qt reads the name), and the
// program's messages in English, whatever locale the tests run in.
inline QProcessEnvironment ProgramEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANGUAGE"))
            environment.remove(name);
    }
    environment.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    environment.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C.UTF-8"));
    return environment;
}

// Waits for a started program and takes what it said; an exit code of -1 when it did not end by
// itself within `timeoutMs`.
inline ProgramResult FinishProgram(QProcess& process, int timeoutMs) {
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

// Runs tarvonix in the console on `folder` with `arguments` after the options.
inline ProgramResult RunProgram(const ProgramFolder& folder,
                                const QStringList& arguments,
                                const QStringList& options = {QStringLiteral("--console")},
                                int timeoutMs = 60000,
                                const std::function<void()>& inChild = {}) {
    EnsureApplication();
    QProcess process;
    // Run in the child between fork and exec: only calls that are safe there.
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.setWorkingDirectory(folder.Path());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessEnvironment(ProgramEnvironment());
    // Every run writes a result file, outside the working folder, and every one is checked.
    QTemporaryDir reportDir;
    const QString reportPath = reportDir.filePath(QStringLiteral("report.json"));
    process.start(ProgramPath(), QStringList{QStringLiteral("--report"), reportPath} + options +
                                     QStringList{QStringLiteral("--dir"), folder.Path()} +
                                     arguments);
    ProgramResult result = FinishProgram(process, timeoutMs);
    if (result.exitCode < 0)
        return result;
    const bool informs =
        options.contains(QStringLiteral("--help")) || options.contains(QStringLiteral("--version"));
    if (result.exitCode >= 0 && !informs) {
        result.report = CheckedReport(reportPath);
        EXPECT_EQ(result.report.value(QStringLiteral("exitCode")).toInt(-1), result.exitCode);
    }
    return result;
}

// Runs tarvonix in the console on `folder` with `arguments`, its result file going to `report`
// as given (RunProgram's own result file is not asked for).
inline ProgramResult RunProgramReportingTo(const ProgramFolder& folder,
                                           const QString& report,
                                           const QStringList& arguments) {
    EnsureApplication();
    QProcess process;
    process.setProcessEnvironment(ProgramEnvironment());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(ProgramPath(),
                  QStringList{QStringLiteral("--console"), QStringLiteral("--report"), report,
                              QStringLiteral("--dir"), folder.Path()} +
                      arguments);
    return FinishProgram(process, 60000);
}

// tarvonix in the console on `folder`, on a pseudo-terminal of its own: it asks there as it would
// ask a person at the keyboard.
class TerminalRun {
public:
    TerminalRun() = default;
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;
    ~TerminalRun() { Kill(); }

    bool Start(const ProgramFolder& folder, const QStringList& arguments) {
        // Everything the child needs is made before the fork: after it, only exec.
        std::vector<std::string> words = {ProgramPath().toStdString(), "--console", "--dir",
                                          folder.Path().toStdString()};
        for (const QString& argument : arguments)
            words.push_back(argument.toStdString());
        std::vector<std::string> environment;
        for (const QString& entry : ProgramEnvironment().toStringList())
            environment.push_back(entry.toStdString());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        return pid_ > 0;
    }

    qint64 Pid() const { return pid_; }
    // After Wait: the largest resident size the program reached, and whether a signal ended it.
    long MaxResidentKb() const { return maxResidentKb_; }
    bool Signalled() const { return signalled_; }
    // What the program wrote to the terminal so far, with the terminal's CR LF line ends.
    QString Output() const { return QString::fromUtf8(output_); }

    // Reads until `text` has appeared `count` times; false when the program ended before (or
    // after a minute, so that a test that goes wrong fails rather than hangs).
    bool AwaitOutput(const QString& text, int count = 1) {
        const QByteArray wanted = text.toUtf8();
        const QDeadlineTimer deadline(60000);
        while (output_.count(wanted) < count) {
            if (!ReadSome(deadline))
                return false;
        }
        return true;
    }

    void Type(const QByteArray& keys) {
        if (master_ >= 0) {
            EXPECT_EQ(::write(master_, keys.constData(), size_t(keys.size())),
                      ssize_t(keys.size()));
        }
    }

    // Reads the rest of the output, then the exit code (-1 when it did not end by itself).
    int Wait() {
        const QDeadlineTimer deadline(60000);
        while (ReadSome(deadline)) {
        }
        if (pid_ <= 0 || deadline.hasExpired()) {
            Kill();
            return -1;
        }
        int status = 0;
        rusage usage{};
        const pid_t ended = wait4(pid_, &status, 0, &usage);
        pid_ = -1;
        CloseTerminal();
        maxResidentKb_ = usage.ru_maxrss;
        signalled_ = ended > 0 && WIFSIGNALED(status);
        return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Ends the program at once, as a power cut or `kill -9` would.
    void Kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        CloseTerminal();
    }

private:
    bool ReadSome(const QDeadlineTimer& deadline) {
        if (master_ < 0 || deadline.hasExpired())
            return false;
        pollfd terminal{master_, POLLIN, 0};
        if (poll(&terminal, 1, int(deadline.remainingTime())) <= 0)
            return false;
        char bytes[4096];
        const ssize_t n = ::read(master_, bytes, sizeof bytes);
        if (n <= 0)  // the program closed its side: it has ended
            return false;
        output_.append(bytes, n);
        return true;
    }

    void CloseTerminal() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    QByteArray output_;
    long maxResidentKb_ = 0;
    bool signalled_ = false;
};

}  // namespace tarvonix::test
