#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QScopeGuard>
#include <QThread>
#include <cstring>

#include "ProgramSupport.h"
#include "support/NetworkNamespace.h"

using namespace tarvonix;
using namespace tarvonix::test;

namespace {

// The command codes and file numbers of the requests a scale got, as "80", "82 01", "85 08" ...
QStringList Commands(const Scale& scale) {
    QStringList commands;
    for (const QString& frame : scale.Requests()) {
        const QByteArray payload = Payload(frame);
        QString command = QString::fromLatin1(payload.left(1).toHex().toUpper());
        if (payload.size() > 1 && (quint8(payload[0]) == 0x82 || quint8(payload[0]) == 0x85))
            command += QLatin1Char(' ') + QString::fromLatin1(payload.mid(1, 1).toHex().toUpper());
        if (commands.isEmpty() || commands.last() != command)
            commands << command;
    }
    return commands;
}

}  // namespace

TEST(Program, JobsRunInTheirFixedOrderWhateverTheCommandLine) {
    Scale scale(QStringLiteral("127.0.6.1"));
    ASSERT_TRUE(scale.Start({QStringLiteral("--sales"), QStringLiteral("2")}));
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), scale.Address().toLatin1() + "\r\n");
    folder.Write(QStringLiteral("goods.csv"), ProductsCsv);

    const QStringList arguments = {
        QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0"),
        QStringLiteral("READ"),  QStringLiteral("1"), QStringLiteral("0"),
        QStringLiteral("WRITE"), QStringLiteral("1"), folder.File(QStringLiteral("goods.csv"))};
    const ProgramResult result = RunProgram(folder, arguments);
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();

    // Upload, then download, then erase, each on a link of its own.
    EXPECT_EQ(Commands(scale),
              (QStringList{QStringLiteral("80"), QStringLiteral("82 01"), QStringLiteral("80"),
                           QStringLiteral("85 01"), QStringLiteral("80"), QStringLiteral("81")}));
    EXPECT_EQ(folder.Read(QStringLiteral("log.dat")),
              arguments.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    EXPECT_TRUE(
        folder.Read(QStringLiteral("Products.csv"))
            .endsWith("\r\n12;0;1;2;22;99,90;0;0;0;0;;3;0;\xcc\xee\xeb\xee\xea\xee;;0;\r\n"))
        << folder.Read(QStringLiteral("Products.csv")).toHex(' ').constData();
    EXPECT_EQ(
        folder.LogLines(QStringLiteral("Tv.log")),
        (QStringList{QStringLiteral("Program Start"), QStringLiteral("TCP Settings Completed"),
                     QStringLiteral("COM List Created"), QStringLiteral("Scales List Created"),
                     QStringLiteral("IniFile Created"), QStringLiteral("Scales Searching Started"),
                     QStringLiteral("Find Scales..."), QStringLiteral("   Inside FindScales"),
                     QStringLiteral("   IP File Processing..."), QStringLiteral("   - 127.0.6.1"),
                     QStringLiteral("   IP File Processing Completed. 1 Scales Registered."),
                     QStringLiteral("   Scales Found: 1"), QStringLiteral("   - 127.0.6.1 (KAV)"),
                     QStringLiteral("Find Scales Completed")}));
    const QStringList threadLog = folder.LogLines(QStringLiteral("Tvt.log"));
    EXPECT_EQ(
        threadLog.mid(0, 6),
        (QStringList{
            QStringLiteral("UDP Settings Completed"), QStringLiteral("Scales List Created"),
            QStringLiteral("Scales Mode List Created"), QStringLiteral("Temp Scales List Created"),
            QStringLiteral("Temp Scales Mode List Created"), QStringLiteral("Thread Started")}));
    // The list of one scale, and the files analysed (the state texts are the program's words).
    EXPECT_TRUE(result.output.contains(QStringLiteral(": 1\n  1. 127.0.6.1 (KAV)\n")));
    EXPECT_TRUE(result.output.contains(QStringLiteral("...OK\n")));
    // Piped, the output has whole lines only: no line rewritten in place.
    EXPECT_FALSE(result.output.contains(u'\r'));
    EXPECT_FALSE(result.errors.contains(u'\r'));
}

// The clean-up deletes only what the imports make; whatever a scale gave (the sales, every other
// reading, a scale's own copies) is moved aside, byte for byte with its times, into a folder named
// by this run's start, which the result file names with every file.
TEST(Program, CleanUpDeletesWhatTheImportsMakeAndArchivesWhatScalesGave) {
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), "127.0.6.2\r\n");  // nothing listens there
    const QStringList removed = {QStringLiteral("PRODUCTS.DAT"), QStringLiteral("Text.dat"),
                                 QStringLiteral("products.ADD")};
    const QStringList archived = {
        QStringLiteral("Logo.dat"),
        QStringLiteral("Keyboard.dat"),
        QStringLiteral("Summary.dat"),
        QStringLiteral("Summary127.0.0.2.dat"),
        QStringLiteral("Transact_old.csv"),
        QStringLiteral("TRANSACT.DAT"),
        QStringLiteral("Transactions 2024 backup.xlsx"),
        QStringLiteral("dln.DAT"),
        QStringLiteral("Incomplete-Summary127.0.0.2.dat"),
    };
    for (const QString& name : removed + archived)
        folder.Write(name, name.toUtf8());
    const QDateTime earlier = QDateTime::currentDateTime().addDays(-3);
    {
        QFile dated(folder.File(QStringLiteral("Summary.dat")));
        ASSERT_TRUE(dated.open(QIODevice::ReadWrite));
        ASSERT_TRUE(dated.setFileTime(earlier, QFileDevice::FileModificationTime));
    }
    folder.Write(QStringLiteral("keep.csv"), "mine");
    const ProgramResult result =
        RunProgram(folder, {QStringLiteral("ERASE"), QStringLiteral("1"), QStringLiteral("0")});
    EXPECT_EQ(result.exitCode, 1);
    for (const QString& name : removed + archived)
        EXPECT_FALSE(QFile::exists(folder.File(name))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(folder.File(QStringLiteral("keep.csv"))));
    EXPECT_EQ(folder.Read(QStringLiteral("log.dat")), "ERASE\r\n1\r\n0\r\n");
    const QDir archive(folder.File(QStringLiteral("archive")));
    const QStringList runs = archive.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_TRUE(QDateTime::fromString(runs[0], QStringLiteral("yyyy-MM-ddTHH-mm-ss")).isValid())
        << runs[0].toStdString();
    const QDir moved(archive.filePath(runs[0]));
    for (const QString& name : archived)
        EXPECT_EQ(ReadFile(moved.filePath(name)), name.toUtf8()) << name.toStdString();
    EXPECT_EQ(moved.entryList(QDir::Files).size(), archived.size());
    EXPECT_EQ(
        QFileInfo(moved.filePath(QStringLiteral("Summary.dat"))).lastModified().toSecsSinceEpoch(),
        earlier.toSecsSinceEpoch());
    const QJsonObject reported = result.report.value(QStringLiteral("archive")).toObject();
    EXPECT_EQ(reported.value(QStringLiteral("folder")).toString(), moved.path());
    QStringList files;
    for (const QJsonValue& name : reported.value(QStringLiteral("files")).toArray())
        files << name.toString();
    files.sort();
    QStringList expected = archived;
    expected.sort();
    EXPECT_EQ(files, expected);
}

// A reading that the same run erased in the scale is the only copy of it: the next run with jobs
// keeps it in the archive.
TEST(Program, AnErasedReadingOutlivesTheNextRun) {
    Scale scale(QStringLiteral("127.0.6.90"));
    WriteFile(scale.File(QStringLiteral("Summary.dat")), "the day's totals");
    ASSERT_TRUE(scale.Start());
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), scale.Address().toLatin1() + "\r\n");
    const ProgramResult first =
        RunProgram(folder, {QStringLiteral("READ"), QStringLiteral("7"), QStringLiteral("0"),
                            QStringLiteral("ERASE"), QStringLiteral("7"), QStringLiteral("0")});
    ASSERT_EQ(first.exitCode, 0) << first.errors.toStdString();
    ASSERT_EQ(folder.Read(QStringLiteral("Summary.dat")), "the day's totals");

    const ProgramResult next =
        RunProgram(folder, {QStringLiteral("READ"), QStringLiteral("8"), QStringLiteral("0")});
    EXPECT_EQ(next.exitCode, 0) << next.errors.toStdString();
    const QJsonObject archive = next.report.value(QStringLiteral("archive")).toObject();
    EXPECT_TRUE(
        archive.value(QStringLiteral("files")).toArray().contains(QStringLiteral("Summary.dat")));
    EXPECT_EQ(ReadFile(QDir(archive.value(QStringLiteral("folder")).toString())
                           .filePath(QStringLiteral("Summary.dat"))),
              "the day's totals");
}

// A run without jobs (the menu entry starts one) only looks at the scales: every file of the
// folder but the logs stays as it was.
TEST(Program, ARunWithoutJobsTouchesNothingButTheLogs) {
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), "127.0.6.5\r\n");
    folder.Write(QStringLiteral("Transact127.0.6.5.csv"), "sales");
    folder.Write(QStringLiteral("products.dat"), "products");
    folder.Write(QStringLiteral("log.dat"), "earlier\r\n");
    folder.Write(QStringLiteral("Left.csv.tarvonix-part"), "half");
    const auto withoutLogs = [&folder] {
        QMap<QString, QByteArray> files = FolderFiles(folder.Path());
        files.remove(QStringLiteral("Tv.log"));
        files.remove(QStringLiteral("Tvt.log"));
        return files;
    };
    const QMap<QString, QByteArray> before = withoutLogs();
    const ProgramResult result = RunProgram(folder, {});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(withoutLogs(), before);
    EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("archive"))));
}

// Without --dir the working folder is the one the installation names beside the program, else the
// program's own; a setting that names nothing usable stops the run before anything is written,
// and --dir goes on working whatever the setting says.
TEST(Program, TheWorkingFolderIsDirElseTheInstallationsElseTheProgramsOwn) {
    struct Case {
        const char* name;
        QByteArray setting;  // "WorkingFolder.txt" beside the program; FOLDER: the working folder
        bool dir;            // --dir names the working folder
        int exitCode;
        bool logInFolder;   // the run's log is in the working folder
        bool logInProgram;  // ... or in the program's own
    };
    const Case cases[] = {
        {"the installation's folder",
         "\xef\xbb\xbf"
         "FOLDER\r\n",
         false, 0, true, false},
        {"no setting: the program's own", {}, false, 0, false, true},
        {"a setting that names no full path", "tarvonix\r\n", false, 2, false, false},
        {"an empty setting", "", false, 2, false, false},
        {"--dir whatever the setting", "tarvonix\r\n", true, 0, true, false},
    };
    EnsureApplication();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        folder.Write(QStringLiteral("Scales.txt"), "127.0.6.12\r\n");
        // The program's folder is a working folder too, should it be taken for one: no search.
        ProgramFolder program;
        program.Write(QStringLiteral("Scales.txt"), "127.0.6.13\r\n");
        const QString copy = program.File(QStringLiteral("tarvonix"));
        ASSERT_TRUE(QFile::copy(ProgramPath(), copy));
        ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner));
        if (!c.setting.isNull()) {
            QByteArray setting = c.setting;
            program.Write(QStringLiteral("WorkingFolder.txt"),
                          setting.replace("FOLDER", QFile::encodeName(folder.Path())));
        }
        const QMap<QString, QByteArray> programBefore = FolderFiles(program.Path());

        QProcess process;
        process.setWorkingDirectory(QDir::tempPath());
        process.setProcessEnvironment(ProgramEnvironment());
        process.setStandardInputFile(QProcess::nullDevice());
        QStringList arguments{QStringLiteral("--console")};
        if (c.dir)
            arguments << QStringLiteral("--dir") << folder.Path();
        process.start(copy, arguments);
        const ProgramResult result = FinishProgram(process, 60000);

        EXPECT_EQ(result.exitCode, c.exitCode) << result.errors.toStdString();
        EXPECT_EQ(QFile::exists(folder.File(QStringLiteral("Tv.log"))), c.logInFolder);
        EXPECT_EQ(QFile::exists(program.File(QStringLiteral("Tv.log"))), c.logInProgram);
        if (!c.logInProgram) {
            EXPECT_EQ(FolderFiles(program.Path()), programBefore);
        }
        if (c.exitCode == 2) {
            EXPECT_TRUE(result.errors.contains(program.File(QStringLiteral("WorkingFolder.txt"))))
                << result.errors.toStdString();
        }
    }
}

TEST(Program, TheWindowWithoutJobsStaysUntilItIsClosed) {
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), "127.0.6.44\r\n");  // nothing listens there
    folder.Write(QStringLiteral("log.dat"), "earlier\r\n");
    QTemporaryDir reportDir;
    const QString report = reportDir.filePath(QStringLiteral("report.json"));
    EnsureApplication();
    QProcess process;
    process.setProcessEnvironment(ProgramEnvironment());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(ProgramPath(),
                  {QStringLiteral("--report"), report, QStringLiteral("-platform"),
                   QStringLiteral("offscreen"), QStringLiteral("--dir"), folder.Path()});
    const QDeadlineTimer deadline(60000);
    while (!folder.LogLines(QStringLiteral("Tv.log"))
                .contains(QStringLiteral("Find Scales Completed")) &&
           !deadline.hasExpired())
        QThread::msleep(10);
    // Listed, and still there: the user closes it (here by SIGTERM, taken as a close).
    EXPECT_FALSE(process.waitForFinished(500));
    ::kill(pid_t(process.processId()), SIGTERM);
    const ProgramResult result = FinishProgram(process, 60000);
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_EQ(CheckedReport(report).value(QStringLiteral("exitCode")).toInt(-1), 0);
    EXPECT_EQ(folder.Read(QStringLiteral("log.dat")), "earlier\r\n");
}

// Old run folders go only when they are also not among the last runs' folders; a folder dated
// after this run's start (a clock set back since) and anything that is not wholly a run folder's
// name stay. ArchiveDays=0 deletes what the clean-up would archive and removes nothing.
TEST(Program, OldArchivesGoOnlyWhenNotAmongTheLastRuns) {
    struct Case {
        QByteArray settings;
        bool archived;
        bool oldRemoved;
    };
    const Case cases[] = {
        {"", true, false},
        {"[Global]\r\nArchiveRuns=2", true, true},
        {"[Global]\r\nArchiveDays=0\r\nArchiveRuns=1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.constData());
        ProgramFolder folder;
        folder.WriteSettings(c.settings);
        folder.Write(QStringLiteral("Scales.txt"), "127.0.6.6\r\n");
        folder.Write(QStringLiteral("Transact1.csv"), "sales");
        folder.Write(QStringLiteral("Summary.dat"), "summary");
        const QDir archive(folder.File(QStringLiteral("archive")));
        const QDateTime now = QDateTime::currentDateTime();
        const QString format = QStringLiteral("yyyy-MM-ddTHH-mm-ss");
        const QStringList kept = {
            now.addDays(-1).toString(format),
            now.addYears(5).toString(format),
            QStringLiteral("2020-01-01T00-00-00 tax audit copy - KEEP"),
        };
        const QString old = QStringLiteral("2020-01-01T10-00-00");
        for (const QString& run : kept + QStringList{old}) {
            QDir().mkpath(archive.filePath(run));
            WriteFile(QDir(archive.filePath(run)).filePath(QStringLiteral("Transact0.csv")),
                      "older");
        }
        const ProgramResult result =
            RunProgram(folder, {QStringLiteral("ERASE"), QStringLiteral("1"), QStringLiteral("0")});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("Transact1.csv"))));
        EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("Summary.dat"))));
        for (const QString& run : kept) {
            EXPECT_EQ(
                ReadFile(QDir(archive.filePath(run)).filePath(QStringLiteral("Transact0.csv"))),
                "older")
                << run.toStdString();
        }
        EXPECT_EQ(QFile::exists(archive.filePath(old)), !c.oldRemoved);
        EXPECT_EQ(archive.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
                  kept.size() + (c.oldRemoved ? 0 : 1) + (c.archived ? 1 : 0));
        EXPECT_EQ(result.report.value(QStringLiteral("archive")).isObject(), c.archived);
    }
}

// The last runs are those that made their folders last, whatever dates a wrong clock gave them:
// the archive lists its folders in the order they were made, and the next run keeps to it.
TEST(Program, TheLastRunsAreTheLastMadeWhateverTheirDates) {
    ProgramFolder folder;
    folder.WriteSettings("[Global]\r\nArchiveRuns=1");
    folder.Write(QStringLiteral("Scales.txt"), "127.0.6.11\r\n");
    folder.Write(QStringLiteral("Transact1.csv"), "sales");
    const QDir archive(folder.File(QStringLiteral("archive")));
    // The run before this one had its clock set to 1999; the one before that was right.
    const QString earlier = QStringLiteral("2020-01-01T10-00-00");
    const QString wrongClock = QStringLiteral("1999-06-01T00-00-00");
    for (const QString& run : {earlier, wrongClock}) {
        QDir().mkpath(archive.filePath(run));
        WriteFile(QDir(archive.filePath(run)).filePath(QStringLiteral("Transact0.csv")), "older");
    }
    WriteFile(archive.filePath(QStringLiteral("runs.txt")),
              (earlier + QStringLiteral("\r\n") + wrongClock + QStringLiteral("\r\n")).toLatin1());

    const ProgramResult first =
        RunProgram(folder, {QStringLiteral("ERASE"), QStringLiteral("1"), QStringLiteral("0")});

    EXPECT_EQ(first.exitCode, 1);
    EXPECT_FALSE(QFile::exists(archive.filePath(earlier)));
    EXPECT_EQ(
        ReadFile(QDir(archive.filePath(wrongClock)).filePath(QStringLiteral("Transact0.csv"))),
        "older");
    const QString made = QFileInfo(first.report.value(QStringLiteral("archive"))
                                       .toObject()
                                       .value(QStringLiteral("folder"))
                                       .toString())
                             .fileName();
    EXPECT_EQ(ReadFile(archive.filePath(QStringLiteral("runs.txt"))),
              (wrongClock + QStringLiteral("\r\n") + made + QStringLiteral("\r\n")).toLatin1());
}

// Settings that do not say what they mean stop the run before anything is touched, naming the
// setting, its value and the file, on standard error and in the result file.
TEST(Program, UnreadableSettingsTouchNothing) {
    const QByteArray lines[] = {"ArchiveDays=-1", "ArchiveDays=365 days", "ArchiveRuns=0",
                                "Autoload=x", "Parallel=99999999999"};
    for (const QByteArray& line : lines) {
        SCOPED_TRACE(line.constData());
        ProgramFolder folder;
        folder.WriteSettings("[Global]\r\n" + line);
        folder.Write(QStringLiteral("Scales.txt"), "127.0.6.91\r\n");
        folder.Write(QStringLiteral("Transact_old.csv"), "earlier");
        const QMap<QString, QByteArray> before = FolderFiles(folder.Path());
        const ProgramResult result =
            RunProgram(folder, {QStringLiteral("READ"), QStringLiteral("8"), QStringLiteral("0")});
        EXPECT_EQ(result.exitCode, 2);
        const QString key = QString::fromLatin1(line.left(line.indexOf('=')));
        const QString value = QString::fromLatin1(line.mid(line.indexOf('=') + 1));
        const QString file = folder.File(QStringLiteral("Tarvonix.ini"));
        for (const QString& said :
             {result.errors,
              result.report.value(QStringLiteral("errors")).toArray().at(0).toString()}) {
            EXPECT_TRUE(said.contains(key) && said.contains(value) && said.contains(file))
                << said.toStdString();
        }
        EXPECT_EQ(FolderFiles(folder.Path()), before);
        EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("archive"))));
    }
}

// A WRITE file that cannot be converted is found before the search: the run touches nothing and
// says which argument it is, on standard error and in the result file.
TEST(Program, UnusableWriteFileIsRefusedBeforeAnythingIsTouched) {
    Scale scale(QStringLiteral("127.0.6.3"));
    ASSERT_TRUE(scale.Start());
    for (const char* name : {"none.csv", "folder.csv"}) {
        ProgramFolder folder;
        folder.Write(QStringLiteral("Scales.txt"), scale.Address().toLatin1());
        folder.Write(QStringLiteral("m.csv"), "M1\r\nHello\r\n");
        folder.Write(QStringLiteral("Transact_old.csv"), "sales");
        QDir(folder.Path()).mkdir(QStringLiteral("folder.csv"));
        const QMap<QString, QByteArray> before = FolderFiles(folder.Path());
        const QString path = folder.File(QString::fromLatin1(name));
        const ProgramResult result =
            RunProgram(folder, {QStringLiteral("WRITE"), QStringLiteral("5"),
                                folder.File(QStringLiteral("m.csv")), QStringLiteral("WRITE"),
                                QStringLiteral("1"), path, QStringLiteral("READ"),
                                QStringLiteral("1"), QStringLiteral("0")});
        EXPECT_EQ(result.exitCode, 2) << name;
        EXPECT_TRUE(result.errors.contains(QStringLiteral("job argument 6 \"") + path))
            << result.errors.toStdString();
        const QJsonArray errors = result.report.value(QStringLiteral("errors")).toArray();
        ASSERT_EQ(errors.size(), 1) << name;
        EXPECT_TRUE(errors[0].toString().contains(path)) << name;
        EXPECT_EQ(FolderFiles(folder.Path()), before) << name;
    }
    EXPECT_TRUE(scale.Requests().isEmpty());
}

// So is a result file that could not be written at the end: the jobs, erases included, do not
// run for a caller that would learn nothing of them.
TEST(Program, ResultFileInAMissingFolderIsRefusedBeforeTheJobs) {
    Scale scale(QStringLiteral("127.0.6.4"));
    ASSERT_TRUE(scale.Start({QStringLiteral("--sales"), QStringLiteral("3")}));
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), scale.Address().toLatin1());
    const QString report = folder.File(QStringLiteral("missing/report.json"));
    const ProgramResult result = RunProgramReportingTo(
        folder, report, {QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0")});
    EXPECT_EQ(result.exitCode, 2);
    // Said once: the refusal, not a second failed write at the end.
    EXPECT_EQ(result.errors.count(report), 1) << result.errors.toStdString();
    EXPECT_TRUE(scale.Requests().isEmpty());
    EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("Tv.log"))));
}

TEST(Program, ChoiceOfScalesByAutoload) {
    struct Case {
        QByteArray settings;
        int scales;
        int exitCode;
    };
    const Case cases[] = {
        {"", 1, 1},  // served at once (nothing listens: not reached)
        {"", 2, 3},  // would wait for OK; nobody at the terminal
        {"[global]\r\nautoload=0", 1, 3},
        {"[Global]\r\nAutoload=5", 3, 1},
    };
    for (const auto& c : cases) {
        ProgramFolder folder;
        folder.WriteSettings(c.settings);
        QByteArray list;
        for (int i = 0; i < c.scales; ++i)
            list += "127.0.6." + QByteArray::number(20 + i) + "\n";
        folder.Write(QStringLiteral("Scales.txt"), list);
        const ProgramResult result =
            RunProgram(folder, {QStringLiteral("ERASE"), QStringLiteral("1"), QStringLiteral("0")});
        EXPECT_EQ(result.exitCode, c.exitCode) << c.settings.constData() << " " << c.scales;
        const bool asked = c.exitCode == 3;
        // Without a terminal the program says how an unattended run avoids the question.
        EXPECT_EQ(result.errors.contains(QStringLiteral("Autoload")) &&
                      result.errors.contains(QStringLiteral("--all")),
                  asked);
        EXPECT_EQ(QFile::exists(folder.File(QStringLiteral("log.dat"))), !asked);
    }
}

TEST(Program, EmptyScalesFileFindsNothing) {
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), {});
    const ProgramResult result =
        RunProgram(folder, {QStringLiteral("READ"), QStringLiteral("1"), QStringLiteral("0")});
    EXPECT_EQ(result.exitCode, 3);
    // The possible causes follow, a shortfall on standard error: three headings ("- ") and seven
    // numbered lines.
    static const QRegularExpression causeLine(QStringLiteral("^(- |\\d\\. )"));
    EXPECT_EQ(result.errors.split(u'\n').filter(causeLine).size(), 10)
        << result.errors.toStdString();
    EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("log.dat"))));
}

// "Scales.txt" as editors save it: a byte order mark, blank lines, blanks around an address.
TEST(Program, ScalesFileAsPeopleWriteIt) {
    struct Case {
        QByteArray list;
        QStringList items;
    };
    const QString network = QStringLiteral("127.0.6.30 (KAV)");
    const QString serial = QStringLiteral("COM7 (KAV)");
    const QByteArray byteOrderMark = "\xEF\xBB\xBF";
    const Case cases[] = {
        {byteOrderMark + "127.0.6.30\r\n", {network}},
        {"\r\n127.0.6.30\r\n \t\r\n\nCOM7\n\n", {network, serial}},
        {" 127.0.6.30 \t\r\n\tCOM7\r\n", {network, serial}},
        {byteOrderMark + "\r\n  \r\n", {}},
    };
    for (const Case& c : cases) {
        const std::string name = c.list.toHex(' ').toStdString();
        ProgramFolder folder;
        folder.WriteSettings("[Global]\r\nAutoload=9");
        folder.Write(QStringLiteral("Scales.txt"), c.list);
        const ProgramResult result = RunProgram(folder, {});
        EXPECT_EQ(result.exitCode, c.items.isEmpty() ? 3 : 0) << name;
        QStringList expected = {
            QStringLiteral("   IP File Processing Completed. %1 Scales Registered.")
                .arg(c.items.size()),
            c.items.isEmpty() ? QStringLiteral("   No Scales Found")
                              : QStringLiteral("   Scales Found: %1").arg(c.items.size())};
        for (const QString& item : c.items)
            expected << QStringLiteral("   - ") + item;
        const QStringList log = folder.LogLines(QStringLiteral("Tv.log"));
        const qsizetype from = log.indexOf(expected.first());
        EXPECT_EQ(log.mid(from, expected.size()), expected) << name;
    }
}

// A host whose name begins with a "C" is a host too: its failure is the network's, not a port's.
// Its name is one that never resolves, so no server knows it.
TEST(Program, UnreachableScale) {
    for (const QString& address :
         {QStringLiteral("127.0.6.40"), QStringLiteral("Cashier-scale.invalid")}) {
        SCOPED_TRACE(address.toStdString());
        ProgramFolder folder;
        folder.Write(QStringLiteral("Scales.txt"), address.toLatin1());
        const ProgramResult result =
            RunProgram(folder, {QStringLiteral("READ"), QStringLiteral("1"), QStringLiteral("0")});
        EXPECT_EQ(result.exitCode, 1);
        const QJsonObject scale =
            result.report.value(QStringLiteral("scales")).toArray().at(0).toObject();
        EXPECT_EQ(scale.value(QStringLiteral("link")).toString(), QStringLiteral("network"));
        // Its state line and its outcome line name it; their words are the program's own.
        const QJsonObject download = ReportedJob(result.report, 0, "download");
        EXPECT_FALSE(download.value(QStringLiteral("reached")).toBool(true));
        EXPECT_EQ(download.value(QStringLiteral("reasonCode")).toString(),
                  QStringLiteral("connection"));
        // The outcome line is a shortfall, on standard error; the state lines name it on
        // standard output.
        const QString text = download.value(QStringLiteral("text")).toString();
        EXPECT_TRUE(result.errors.contains(text)) << result.errors.toStdString();
        EXPECT_FALSE(result.output.contains(text)) << result.output.toStdString();
        EXPECT_GE(result.output.count(address + QStringLiteral(" (KAV)")), 3)
            << result.output.toStdString();
    }
}

// Progress and the outcomes that are whole go to standard output, what fell short to standard
// error; --quiet leaves standard output empty, so that cron mails only a shortfall.
TEST(Program, QuietSaysNothingUnlessSomethingFellShort) {
    Scale scale(QStringLiteral("127.0.6.150"));
    ASSERT_TRUE(scale.Start());
    struct Case {
        QString option;
        QByteArray scales;
        int exitCode;
        bool output;
        bool errors;
    };
    const Case cases[] = {
        {{}, "127.0.6.150\r\n", 0, true, false},
        {QStringLiteral("--quiet"), "127.0.6.150\r\n", 0, false, false},
        {QStringLiteral("-q"), "127.0.6.151\r\n", 1, false, true},  // nothing listens there
        {QStringLiteral("-q"), {}, 3, false, true},                 // no scale at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option.toStdString() + ' ' + c.scales.toStdString());
        ProgramFolder folder;
        folder.Write(QStringLiteral("Scales.txt"), c.scales);
        QStringList options = {QStringLiteral("--console")};
        if (!c.option.isEmpty())
            options << c.option;
        const ProgramResult result = RunProgram(
            folder, {QStringLiteral("READ"), QStringLiteral("1"), QStringLiteral("0")}, options);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errors.toStdString();
        EXPECT_EQ(!result.output.isEmpty(), c.output) << result.output.toStdString();
        EXPECT_EQ(!result.errors.isEmpty(), c.errors) << result.errors.toStdString();
        // The result file is written all the same.
        EXPECT_EQ(result.report.value(QStringLiteral("exitCode")).toInt(-1), c.exitCode);
    }
}

// A job the dispatch could not carry out stops the run before the folder or a scale is touched.
// The message names the argument at fault and its position, and each fault has words of its own.
TEST(Program, InvalidJobArgumentsTouchNothing) {
    enum class Fault {
        NotAJob,
        Incomplete,
        KindNotANumber,
        KindMinusOne,
        Date,
        WriteKind,
        FileNumber
    };
    struct Case {
        QStringList arguments;
        int position;  // of the argument at fault among the job arguments, from 1
        Fault fault;
    };
    const Case cases[] = {
        {{QStringLiteral("read"), QStringLiteral("8"), QStringLiteral("0")}, 1, Fault::NotAJob},
        {{QStringLiteral("READ"), QStringLiteral("8")}, 1, Fault::Incomplete},
        {{QStringLiteral("READ"), QStringLiteral("8kg"), QStringLiteral("0")},
         2,
         Fault::KindNotANumber},
        {{QStringLiteral("FOO"), QStringLiteral("1"), QStringLiteral("2")}, 1, Fault::NotAJob},
        {{QStringLiteral("READ"), QStringLiteral("-1"), QStringLiteral("0")},
         2,
         Fault::KindMinusOne},
        {{QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0"), QStringLiteral("READ"),
          QStringLiteral("8"), QStringLiteral("31.02.2025")},
         6,
         Fault::Date},
        {{QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0"),
          QStringLiteral("goods.csv")},
         4,
         Fault::Incomplete},
        // Kinds the program cannot carry out: a typo must not read as a job done.
        {{QStringLiteral("WRITE"), QStringLiteral("100"), QStringLiteral("goods.csv")},
         2,
         Fault::WriteKind},
        {{QStringLiteral("READ"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("READ"),
          QStringLiteral("0"), QStringLiteral("0")},
         5,
         Fault::FileNumber},
        {{QStringLiteral("ERASE"), QStringLiteral("12"), QStringLiteral("0")},
         2,
         Fault::FileNumber},
    };
    // Each message with its argument and position taken out: what is left tells the fault. The
    // arguments are ones that the words around them do not hold by chance.
    QList<std::pair<Fault, QString>> rests;
    for (const Case& c : cases) {
        ProgramFolder folder;
        folder.Write(QStringLiteral("Scales.txt"), "127.0.6.41\r\n");
        folder.Write(QStringLiteral("log.dat"), "earlier\r\n");
        folder.Write(QStringLiteral("Transact_old.csv"), "earlier");
        const ProgramResult result = RunProgram(folder, c.arguments);
        const std::string name = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(result.exitCode, 2) << name;
        EXPECT_EQ(result.report.value(QStringLiteral("exitMeaning")).toString(),
                  QStringLiteral("error"))
            << name;
        // The result file keeps the message that standard error gives.
        const QString reported =
            result.report.value(QStringLiteral("errors")).toArray().at(0).toString();
        EXPECT_FALSE(reported.isEmpty()) << name;
        EXPECT_TRUE(result.errors.contains(reported))
            << name << ": " << result.errors.toStdString();
        const QString& argument = c.arguments[c.position - 1];
        QString rest = result.errors;
        EXPECT_TRUE(rest.contains(argument)) << name << ": " << result.errors.toStdString();
        rest.replace(argument, QStringLiteral("<argument>"));
        // The position as a number of its own, not a digit of another one.
        const QRegularExpression position(QStringLiteral("(?<![0-9])%1(?![0-9])").arg(c.position));
        EXPECT_TRUE(rest.contains(position)) << name << ": " << result.errors.toStdString();
        rest.replace(position, QStringLiteral("<position>"));
        rests.append({c.fault, rest});
        EXPECT_TRUE(result.output.isEmpty()) << name;
        EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("Tv.log")))) << name;
        EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("Tvt.log")))) << name;
        EXPECT_EQ(folder.Read(QStringLiteral("log.dat")), "earlier\r\n") << name;
        EXPECT_EQ(folder.Read(QStringLiteral("Transact_old.csv")), "earlier") << name;
    }
    for (qsizetype i = 0; i < rests.size(); ++i) {
        for (qsizetype j = i + 1; j < rests.size(); ++j) {
            if (rests[i].first != rests[j].first) {
                EXPECT_NE(rests[i].second, rests[j].second) << "cases " << i << " and " << j;
            }
        }
    }
}

// More scales than Autoload: the console asks on the terminal until the answer names listed
// scales only, and serves just those. Asked quietly, it still shows the list to choose from.
TEST(Program, ConsoleChoiceAsksAgainUntilTheAnswerNamesListedScales) {
    struct Case {
        QString first;
        QString second;
        QStringList options;
        QByteArray wrong;  // refused: the question comes again
        QByteArray right;
        bool firstServed;
    };
    const Case cases[] = {
        {QStringLiteral("127.0.6.70"), QStringLiteral("127.0.6.71"), {}, "2 5\n", "2\n", false},
        // The Russian word as a terminal in UTF-8 gives it.
        {QStringLiteral("127.0.6.152"),
         QStringLiteral("127.0.6.153"),
         {QStringLiteral("-q")},
         "1-5\n",
         "\xd0\x92\xd0\xa1\xd0\x95\n",
         true},
    };
    const QString prompt = QStringLiteral("Scales to serve");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second.toStdString());
        Scale first(c.first);
        Scale second(c.second);
        ASSERT_TRUE(first.Start());
        ASSERT_TRUE(second.Start());
        ProgramFolder folder;
        folder.Write(QStringLiteral("Scales.txt"), (c.first + u'\n' + c.second).toUtf8());

        TerminalRun run;
        ASSERT_TRUE(
            run.Start(folder, c.options + QStringList{QStringLiteral("ERASE"), QStringLiteral("1"),
                                                      QStringLiteral("0")}));
        ASSERT_TRUE(run.AwaitOutput(prompt)) << run.Output().toStdString();
        EXPECT_TRUE(run.Output().contains(QStringLiteral("2. ") + c.second));
        run.Type(c.wrong);
        ASSERT_TRUE(run.AwaitOutput(prompt, 2)) << run.Output().toStdString();
        run.Type(c.right);
        EXPECT_EQ(run.Wait(), 0) << run.Output().toStdString();
        // On a terminal a line rewritten in place names the scale served, unless quiet.
        const QRegularExpression progress(QStringLiteral("\r[^\r\n]*") +
                                          QRegularExpression::escape(c.second) +
                                          QStringLiteral("[^\r\n]*\x1b\\[K"));
        EXPECT_EQ(run.Output().contains(progress), c.options.isEmpty())
            << run.Output().toStdString();
        EXPECT_EQ(run.Output().contains(QStringLiteral("\x1b[K")), c.options.isEmpty());

        const QStringList erased = {QStringLiteral("80"), QStringLiteral("81")};
        EXPECT_EQ(Commands(first), c.firstServed ? erased : QStringList());
        EXPECT_EQ(Commands(second), erased);
    }
}

TEST(Program, ConsoleChoiceCancelledTouchesNothing) {
    const QByteArray answers[] = {"q\n", "\n", "\x04"};  // Ctrl-D: the end of input
    for (const QByteArray& answer : answers) {
        ProgramFolder folder;
        folder.Write(QStringLiteral("Scales.txt"), "127.0.6.72\r\n127.0.6.73\r\n");
        folder.Write(QStringLiteral("Transact_old.csv"), "earlier");
        TerminalRun run;
        ASSERT_TRUE(
            run.Start(folder, {QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0")}));
        ASSERT_TRUE(run.AwaitOutput(QStringLiteral("Scales to serve")));
        run.Type(answer);
        EXPECT_EQ(run.Wait(), 3) << answer.toHex().constData();
        EXPECT_TRUE(run.Output().contains(QStringLiteral("No scale chosen")));
        EXPECT_EQ(folder.Read(QStringLiteral("Transact_old.csv")), "earlier");
        EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("log.dat"))));
    }
}

// A second run against a folder in use ends at once and leaves the first one's files alone; the
// first goes on to its normal end.
TEST(Program, SecondRunAgainstAFolderInUseEndsAtOnce) {
    Scale scale(QStringLiteral("127.0.6.80"));
    ASSERT_TRUE(scale.Start({QStringLiteral("--sales"), QStringLiteral("2")}));
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), "127.0.6.80\r\n127.0.6.81\r\n");
    const QStringList arguments = {QStringLiteral("READ"), QStringLiteral("8"),
                                   QStringLiteral("0")};

    // The first run holds the folder while it waits for the choice.
    TerminalRun first;
    ASSERT_TRUE(first.Start(folder, arguments));
    ASSERT_TRUE(first.AwaitOutput(QStringLiteral("Scales to serve")));
    folder.Write(QStringLiteral("Transact_old.csv"), "earlier");
    const QByteArray log = folder.Read(QStringLiteral("Tv.log"));

    const ProgramResult second = RunProgram(folder, arguments);
    EXPECT_EQ(second.exitCode, 2);
    EXPECT_TRUE(second.errors.contains(folder.Path()) &&
                second.errors.contains(QStringLiteral("process %1").arg(first.Pid())))
        << second.errors.toStdString();
    EXPECT_EQ(folder.Read(QStringLiteral("Tv.log")), log);
    EXPECT_EQ(folder.Read(QStringLiteral("Transact_old.csv")), "earlier");
    EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("log.dat"))));

    // As another user would be: in a user namespace of its own the first run's name cannot be
    // read, which must not make it look dead. Its own network namespace keeps it off the network.
    const QString unshare = FindTool("unshare");
    const QStringList isolated = {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                  QStringLiteral("--net")};
    if (!unshare.isEmpty() && RunTool(unshare, isolated + QStringList{QStringLiteral("true")}).ok) {
        const ToolRun other =
            RunTool(unshare, isolated +
                                 QStringList{ProgramPath(), QStringLiteral("--console"),
                                             QStringLiteral("--dir"), folder.Path()} +
                                 arguments);
        EXPECT_FALSE(other.ok);
        // It names the folder and the run that holds it, in the words of whatever locale.
        EXPECT_TRUE(other.output.contains(QFile::encodeName(folder.Path())) &&
                    other.output.contains(QByteArray::number(first.Pid())))
            << other.output.constData();
        EXPECT_EQ(folder.Read(QStringLiteral("Tv.log")), log);
    }

    first.Type("1\n");
    EXPECT_EQ(first.Wait(), 0) << first.Output().toStdString();
    EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("Transact_old.csv"))));
    EXPECT_EQ(folder.Read(QStringLiteral("log.dat")), "READ\r\n8\r\n0\r\n");
    EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("tarvonix.lock"))));
}

// A run killed outright leaves its lock and its temporary files; the next run takes over both.
TEST(Program, KilledRunDoesNotBlockTheNext) {
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), "127.0.6.82\r\n127.0.6.83\r\n");
    TerminalRun killed;
    ASSERT_TRUE(
        killed.Start(folder, {QStringLiteral("ERASE"), QStringLiteral("1"), QStringLiteral("0")}));
    ASSERT_TRUE(killed.AwaitOutput(QStringLiteral("Scales to serve")));
    killed.Kill();
    ASSERT_TRUE(QFile::exists(folder.File(QStringLiteral("tarvonix.lock"))));
    folder.Write(QStringLiteral("Products.csv.tarvonix-part"), "half");

    folder.Write(QStringLiteral("Scales.txt"), "127.0.6.82\r\n");
    const ProgramResult next =
        RunProgram(folder, {QStringLiteral("ERASE"), QStringLiteral("1"), QStringLiteral("0")});
    EXPECT_EQ(next.exitCode, 1) << next.errors.toStdString();
    EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("Products.csv.tarvonix-part"))));
    EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("tarvonix.lock"))));
}

// The settings file is found under any case of its name, like every file of the working folder.
TEST(Program, SerialScaleThroughThePortMapOfTheSettingsFileUnderAnyCase) {
    for (const QString& settingsName :
         {QStringLiteral("Tarvonix.ini"), QStringLiteral("tarvonix.ini")}) {
        QTemporaryDir ports;
        const QString line = QDir(ports.path()).filePath(QStringLiteral("line3"));
        Scale scale(QStringLiteral("127.0.6.50"));
        ASSERT_TRUE(scale.Start({QStringLiteral("--no-tcp"), QStringLiteral("--serial"), line,
                                 QStringLiteral("--sales"), QStringLiteral("1")}));
        ProgramFolder folder;
        ASSERT_TRUE(QFile::remove(folder.File(QStringLiteral("Tarvonix.ini"))));
        // Every COM name but COM3 is disabled through this file alone.
        folder.Write(settingsName, PortsSection(line));
        folder.Write(QStringLiteral("Scales.txt"), "COM3\r\n");
        const ProgramResult result =
            RunProgram(folder, {QStringLiteral("READ"), QStringLiteral("8"), QStringLiteral("0")});
        const std::string name = settingsName.toStdString();
        EXPECT_EQ(result.exitCode, 0) << name << result.output.toStdString();
        EXPECT_TRUE(
            folder.LogLines(QStringLiteral("Tv.log")).contains(QStringLiteral("Found COM3")))
            << name;
        EXPECT_EQ(folder.Read(QStringLiteral("TransactCOM3 (KAV).csv")).count("\r\n"), 2) << name;
    }
}

// --all serves every scale found without asking, in the console without a terminal and in the
// window alike, however many there are beyond Autoload.
TEST(Program, AllServesEveryScaleFoundWithoutAsking) {
    struct Case {
        QStringList options;
        const char* addresses[2];
    };
    const Case cases[] = {
        {{QStringLiteral("--console")}, {"127.0.6.74", "127.0.6.75"}},
        {{QStringLiteral("-platform"), QStringLiteral("offscreen")}, {"127.0.6.76", "127.0.6.77"}},
    };
    for (const Case& c : cases) {
        Scale first(QLatin1String(c.addresses[0]));
        Scale second(QLatin1String(c.addresses[1]));
        ASSERT_TRUE(first.Start());
        ASSERT_TRUE(second.Start());
        ProgramFolder folder;  // Autoload 1
        folder.Write(QStringLiteral("Scales.txt"),
                     QByteArray(c.addresses[0]) + "\r\n" + c.addresses[1] + "\r\n");
        const ProgramResult result =
            RunProgram(folder, {QStringLiteral("ERASE"), QStringLiteral("1"), QStringLiteral("0")},
                       c.options + QStringList{QStringLiteral("--all")});
        const std::string name = c.options.join(u' ').toStdString();
        EXPECT_EQ(result.exitCode, 0) << name << result.errors.toStdString();
        for (const Scale* scale : {&first, &second})
            EXPECT_EQ(Commands(*scale), (QStringList{QStringLiteral("80"), QStringLiteral("81")}))
                << name;
    }
}

// Only the window toolkit's documented options may come before the jobs besides the program's
// own: any other word with a dash ends the run at once, naming it, and touches nothing.
TEST(Program, UnknownOptionsBeforeTheJobsTouchNothing) {
    struct Case {
        QStringList options;
        int exitCode;
    };
    const Case cases[] = {
        {{QStringLiteral("-V")}, 2},
        {{QStringLiteral("-v")}, 2},
        {{QStringLiteral("-Q")}, 2},
        {{QStringLiteral("--console"), QStringLiteral("--bogus")}, 2},
        {{QStringLiteral("--console")}, 0},
    };
    for (const Case& c : cases) {
        ProgramFolder folder;
        folder.Write(QStringLiteral("Scales.txt"), "127.0.6.43\r\n");  // nothing listens there
        folder.Write(QStringLiteral("log.dat"), "earlier\r\n");
        const ProgramResult result = RunProgram(folder, {}, c.options);
        const std::string name = c.options.join(u' ').toStdString();
        EXPECT_EQ(result.exitCode, c.exitCode) << name << result.errors.toStdString();
        // A run without jobs leaves "log.dat" as it was too.
        EXPECT_EQ(folder.Read(QStringLiteral("log.dat")), "earlier\r\n") << name;
        if (c.exitCode == 0)
            continue;
        EXPECT_EQ(
            result.errors,
            QStringLiteral("tarvonix: unknown option %1 (see --help)\n").arg(c.options.last()))
            << name;
        EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("Tv.log")))) << name;
    }
}

TEST(Program, OptionsHelpAndFolder) {
    ProgramFolder folder;
    ProgramResult result = RunProgram(folder, {}, {QStringLiteral("--help")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.output.contains(QStringLiteral("--dir DIR")));
    result = RunProgram(folder, {}, {QStringLiteral("--version")});
    EXPECT_TRUE(result.output.startsWith(QStringLiteral("tarvonix ")));

    EnsureApplication();
    QProcess process;
    process.start(
        QDir(qEnvironmentVariable("TARVONIX_BIN_DIR")).filePath(QStringLiteral("tarvonix")),
        {QStringLiteral("--console"), QStringLiteral("--dir"),
         folder.File(QStringLiteral("missing"))});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 2);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(errors.contains(folder.File(QStringLiteral("missing"))) &&
                errors.contains(QStringLiteral("--dir")));
}

TEST(Program, ToolkitOptionsBeforeTheJobsRunTheWindow) {
    Scale scale(QStringLiteral("127.0.6.60"));
    ASSERT_TRUE(scale.Start());
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), scale.Address().toLatin1());
    // The window on Qt's offscreen platform; "-reverse" inside a triple is a job argument.
    const ProgramResult result = RunProgram(
        folder, {QStringLiteral("ERASE"), QStringLiteral("3"), QStringLiteral("-reverse")},
        {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-reverse")});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_EQ(folder.Read(QStringLiteral("log.dat")), "ERASE\r\n3\r\n-reverse\r\n");
    EXPECT_EQ(Payload(scale.Requests().value(1)).toHex(), "8104000000");
    EXPECT_TRUE(result.output.isEmpty());  // the window shows the state texts, not the console
}

// A retry after a run that erased a scale's sales and was then stopped: the sales files of the
// first run are the only copy, and the retry's clean-up keeps them, byte for byte, in the archive.
TEST(Program, ARetryAfterAStoppedRunKeepsItsSales) {
    Scale first(QStringLiteral("127.0.6.7"));
    Scale second(QStringLiteral("127.0.6.8"));
    ASSERT_TRUE(first.Start({QStringLiteral("--sales"), QStringLiteral("30")}));
    // Slow, but within the reply bound: time to stop the run while it is served.
    ASSERT_TRUE(second.Start({QStringLiteral("--sales"), QStringLiteral("30"),
                              QStringLiteral("--delay"), QStringLiteral("1000")}));
    ProgramFolder folder;
    folder.WriteSettings("[Global]\r\nAutoload=5");
    folder.Write(QStringLiteral("Scales.txt"), "127.0.6.7\r\n127.0.6.8\r\n");
    const QStringList jobs = {QStringLiteral("READ"),  QStringLiteral("8"), QStringLiteral("0"),
                              QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0")};

    TerminalRun stopped;
    ASSERT_TRUE(stopped.Start(folder, jobs));
    const QDeadlineTimer deadline(60000);
    while (first.Requests().filter(QStringLiteral("F8 55 CE 05 00 81")).isEmpty() &&
           !deadline.hasExpired())
        QThread::msleep(5);
    ::kill(pid_t(stopped.Pid()), SIGTERM);
    EXPECT_EQ(stopped.Wait(), 1) << stopped.Output().toStdString();
    EXPECT_FALSE(QFile::exists(first.File(QStringLiteral("Transact.dat"))));
    const QStringList names = {QStringLiteral("Transact127.0.6.7.csv"),
                               QStringLiteral("Transact127.0.6.7.dat")};
    QMap<QString, QByteArray> saved;
    for (const QString& name : names) {
        saved[name] = folder.Read(name);
        EXPECT_FALSE(saved[name].isEmpty()) << name.toStdString();
    }

    const ProgramResult retry = RunProgram(folder, jobs);
    EXPECT_EQ(retry.exitCode, 0) << retry.errors.toStdString();
    const QString archived = retry.report.value(QStringLiteral("archive"))
                                 .toObject()
                                 .value(QStringLiteral("folder"))
                                 .toString();
    ASSERT_FALSE(archived.isEmpty());
    for (const QString& name : names)
        EXPECT_EQ(ReadFile(QDir(archived).filePath(name)), saved[name]) << name.toStdString();
}

namespace {

// The names in the folder `path`, as bytes.
QList<QByteArray> NamesIn(const QByteArray& path) {
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(path.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names << QByteArray(entry->d_name);
        }
        ::closedir(dir);
    }
    return names;
}

// Writes `bytes` to the file of that name, by bytes: the folder's name need not decode.
bool WriteByName(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

}  // namespace

// A --dir whose bytes are no valid text in the system's encoding is the folder of those bytes,
// not another one whose name holds a replacement character; a result file in it goes there too.
TEST(Program, ADirOfBytesThatDoNotDecodeIsThatFolder) {
    QTemporaryDir parent;
    const QByteArray dir = QFile::encodeName(parent.path()) + "/shop\xff";
    ASSERT_EQ(::mkdir(dir.constData(), 0755), 0);
    // Qt cannot name this folder to remove it.
    const auto removeFolder = qScopeGuard([&dir] {
        for (const QByteArray& name : NamesIn(dir))
            ::unlink((dir + '/' + name).constData());
        ::rmdir(dir.constData());
    });
    ASSERT_TRUE(WriteByName(dir + "/Scales.txt", "127.0.6.9\r\n"));  // nothing listens there
    ASSERT_TRUE(WriteByName(dir + "/Tarvonix.ini", PortsSection()));
    const QByteArray program = QFile::encodeName(ProgramPath());
    const QByteArray report = dir + "/report.json";
    const char* argv[] = {program.constData(),
                          "--console",
                          "--report",
                          report.constData(),
                          "--dir",
                          dir.constData(),
                          "ERASE",
                          "1",
                          "0",
                          nullptr};
    std::vector<QByteArray> environment;
    std::vector<char*> envp;
    for (const QString& entry : ProgramEnvironment().toStringList())
        environment.push_back(entry.toLocal8Bit());
    for (QByteArray& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(::posix_spawn(&pid, program.constData(), &actions, nullptr,
                            const_cast<char* const*>(argv), envp.data()),
              0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);  // the scale was not reached
    const int fd = ::open((dir + "/log.dat").constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char bytes[64] = {};
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    EXPECT_EQ(QByteArray(bytes, int(std::max<ssize_t>(n, 0))), "ERASE\r\n1\r\n0\r\n");
    EXPECT_EQ(::access((dir + "/Tv.log").constData(), F_OK), 0);
    EXPECT_EQ(NamesIn(QFile::encodeName(parent.path())), QList<QByteArray>{"shop\xff"});
    // Checked from a copy: the checker takes the path as text.
    QByteArray json;
    const int reportFd = ::open(report.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reportFd, 0);
    for (ssize_t got = 0; (got = ::read(reportFd, bytes, sizeof bytes)) > 0;)
        json.append(bytes, got);
    ::close(reportFd);
    QTemporaryDir copy;
    ASSERT_TRUE(WriteFile(copy.filePath(QStringLiteral("report.json")), json));
    EXPECT_EQ(CheckedReport(copy.filePath(QStringLiteral("report.json")))
                  .value(QStringLiteral("exitCode"))
                  .toInt(-1),
              1);
}
