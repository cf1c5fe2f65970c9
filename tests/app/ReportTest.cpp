// The result file (--report) and the errors outside the window, which carry their reason. Every
// run of RunProgram writes a result file and checks it against docs/report.schema.json; these
// tests read what it says.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "ProgramSupport.h"
#include "data/RunError.h"
#include "support/ErrorPlace.h"

using namespace tarvonix;
using namespace tarvonix::test;

namespace {

QJsonObject ReportedScale(const QJsonObject& report, int index) {
    return report.value(QStringLiteral("scales")).toArray().at(index).toObject();
}

// The job entry named `job` of a scale in the report.
QJsonObject JobOf(const QJsonObject& scale, const char* job) {
    for (const QJsonValue& value : scale.value(QStringLiteral("jobs")).toArray()) {
        if (value.toObject().value(QStringLiteral("job")).toString() == QLatin1String(job))
            return value.toObject();
    }
    return {};
}

QJsonObject FirstFile(const QJsonObject& job) {
    return job.value(QStringLiteral("files")).toArray().at(0).toObject();
}

QString Text(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

QStringList Strings(const QJsonValue& value) {
    QStringList strings;
    for (const QJsonValue& item : value.toArray())
        strings << item.toString();
    return strings;
}

// Runs `ERASE 8 0` on `folder` as the user nobody (uid 65534), in the console, with its result
// file at `reportPath`, and waits for its end; what it printed. Needs root.
QString RunAsNobody(QProcess& program,
                    const ProgramFolder& folder,
                    const QString& reportPath,
                    bool ownEnvironment) {
    if (ownEnvironment)
        program.setProcessEnvironment(ProgramEnvironment());
    program.start(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                   QStringLiteral("--clear-groups"), ProgramPath(), QStringLiteral("--console"),
                   QStringLiteral("--report"), reportPath, QStringLiteral("--dir"), folder.Path(),
                   QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0")});
    EXPECT_TRUE(program.waitForFinished(60000));
    return QString::fromUtf8(program.readAll());
}

}  // namespace

TEST(Report, OneGoodOneSilentOneUnreachableScale) {
    Scale good(QStringLiteral("127.0.11.10"));
    Scale silent(QStringLiteral("127.0.11.11"));
    Scale absent(QStringLiteral("127.0.11.12"));
    ASSERT_TRUE(good.Start({QStringLiteral("--sales"), QStringLiteral("61")}));
    // 128, the date and block 1 answered, then nothing: two blocks of three are missing.
    ASSERT_TRUE(silent.Start({QStringLiteral("--sales"), QStringLiteral("61"),
                              QStringLiteral("--silent-after"), QStringLiteral("3")}));
    ASSERT_TRUE(absent.Start({QStringLiteral("--no-tcp")}));
    ProgramFolder folder;
    folder.WriteSettings("[Global]\r\nAutoload=5");
    folder.Write(QStringLiteral("Scales.txt"), good.Address().toLatin1() + "\r\n" +
                                                   silent.Address().toLatin1() + "\r\n" +
                                                   absent.Address().toLatin1() + "\r\n");

    const ProgramResult result =
        RunProgram(folder, {QStringLiteral("READ"), QStringLiteral("8"), QStringLiteral("0"),
                            QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0")});
    const QJsonObject& report = result.report;

    EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();
    EXPECT_EQ(Text(report, "exitMeaning"), QStringLiteral("incomplete"));
    EXPECT_EQ(Text(report, "workingFolder"), folder.Path());
    EXPECT_EQ(report.value(QStringLiteral("jobs")).toArray().size(), 2);
    ASSERT_EQ(report.value(QStringLiteral("scales")).toArray().size(), 3);

    const QJsonObject first = ReportedScale(report, 0);
    EXPECT_EQ(Text(first, "address"), good.Address());
    EXPECT_EQ(Text(first, "foundBy"), QStringLiteral("list"));
    EXPECT_TRUE(first.value(QStringLiteral("ticked")).toBool());
    EXPECT_TRUE(first.value(QStringLiteral("reached")).toBool());
    EXPECT_TRUE(first.value(QStringLiteral("notServed")).isNull());
    const QJsonObject received = FirstFile(JobOf(first, "download"));
    EXPECT_EQ(Text(received, "outcome"), QStringLiteral("received"));
    EXPECT_TRUE(received.value(QStringLiteral("reasonCode")).isNull());
    EXPECT_TRUE(JobOf(first, "download").value(QStringLiteral("advice")).isNull());
    // Saved under the scale's name and converted, relative to the working folder.
    const QString sales = QStringLiteral("Transact") + good.Address();
    const QStringList saved = {sales + QStringLiteral(".dat"), sales + QStringLiteral(".csv")};
    EXPECT_EQ(Strings(received.value(QStringLiteral("saved"))), saved);
    EXPECT_EQ(received.value(QStringLiteral("bytes")).toInt(), 61 * 50);
    EXPECT_EQ(received.value(QStringLiteral("records")).toInt(), 61);
    EXPECT_EQ(Text(FirstFile(JobOf(first, "erase")), "outcome"), QStringLiteral("erased"));

    const QJsonObject second = ReportedScale(report, 1);
    const QJsonObject cut = FirstFile(JobOf(second, "download"));
    EXPECT_EQ(Text(cut, "outcome"), QStringLiteral("incomplete"));
    EXPECT_EQ(cut.value(QStringLiteral("blocks")).toInt(), 1);
    EXPECT_EQ(cut.value(QStringLiteral("blockCount")).toInt(), 3);
    EXPECT_EQ(cut.value(QStringLiteral("records")).toInt(), 1024 / 50);
    EXPECT_EQ(Text(cut, "reasonCode"), QStringLiteral("no-reply"));
    EXPECT_FALSE(Text(cut, "reason").isEmpty());
    const QJsonObject kept = FirstFile(JobOf(second, "erase"));
    EXPECT_EQ(Text(kept, "outcome"), QStringLiteral("kept"));
    EXPECT_FALSE(Text(kept, "reason").isEmpty());
    EXPECT_EQ(Text(kept, "reasonCode"), QStringLiteral("incomplete-read"));
    // What the silent scale sent is saved too, under names no import of the whole sales files
    // takes; every file the run saved is listed once, and is there.
    const QString cutSales = QStringLiteral("Incomplete-Transact") + silent.Address();
    EXPECT_EQ(Strings(cut.value(QStringLiteral("saved"))),
              QStringList({cutSales + QStringLiteral(".dat"), cutSales + QStringLiteral(".csv")}));
    EXPECT_EQ(
        QDir(folder.Path()).entryList({QStringLiteral("Transact*.csv")}, QDir::Files, QDir::Name),
        QStringList{sales + QStringLiteral(".csv")});
    const QStringList all = Strings(report.value(QStringLiteral("saved")));
    EXPECT_EQ(all, saved + Strings(cut.value(QStringLiteral("saved"))));
    for (const QString& name : all)
        EXPECT_TRUE(QFileInfo(QDir(folder.Path()).filePath(name)).isFile()) << name.toStdString();
    EXPECT_TRUE(report.value(QStringLiteral("stopped")).isNull());

    const QJsonObject third = ReportedScale(report, 2);
    EXPECT_FALSE(third.value(QStringLiteral("reached")).toBool());
    const QJsonObject refused = JobOf(third, "download");
    EXPECT_FALSE(refused.value(QStringLiteral("reached")).toBool());
    // The error names the address; its words are the program's.
    EXPECT_TRUE(Text(refused, "error").startsWith(absent.Address() + QStringLiteral(":5001: ")))
        << Text(refused, "error").toStdString();
    EXPECT_EQ(Text(refused, "reasonCode"), QStringLiteral("connection"));
    EXPECT_TRUE(third.value(QStringLiteral("notServed")).isNull());
    // The console says the same, one line per job and scale, a shortfall on standard error.
    EXPECT_TRUE(result.errors.contains(Text(refused, "text")));
    EXPECT_TRUE(result.errors.contains(Text(refused, "error")));
}

// A scale that accepts the connection and never answers was not reached: "no reply", not a link
// that ended, for every job and every file.
TEST(Report, AScaleThatNeverAnsweredWasNotReached) {
    Scale silent(QStringLiteral("127.0.11.60"));
    ASSERT_TRUE(silent.Start({QStringLiteral("--sales"), QStringLiteral("3"),
                              QStringLiteral("--silent-after"), QStringLiteral("0")}));
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), silent.Address().toLatin1());

    const ProgramResult result =
        RunProgram(folder, {QStringLiteral("READ"), QStringLiteral("8"), QStringLiteral("0"),
                            QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0")});

    EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();
    const QJsonObject scale = ReportedScale(result.report, 0);
    EXPECT_FALSE(scale.value(QStringLiteral("reached")).toBool());
    for (const char* name : {"download", "erase"}) {
        const QJsonObject job = JobOf(scale, name);
        EXPECT_FALSE(job.value(QStringLiteral("reached")).toBool()) << name;
        EXPECT_EQ(Text(job, "reasonCode"), QStringLiteral("no-reply")) << name;
        EXPECT_FALSE(Text(job, "error").isEmpty()) << name;
        EXPECT_FALSE(Text(job, "advice").isEmpty()) << name;
        // What was not attempted says why; a withheld erase keeps its own reason.
        for (const QJsonValue& file : job.value(QStringLiteral("files")).toArray())
            EXPECT_NE(Text(file.toObject(), "reasonCode"), QStringLiteral("link-ended")) << name;
    }
    const QJsonArray read = JobOf(scale, "download").value(QStringLiteral("files")).toArray();
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(Text(read[0].toObject(), "reasonCode"), QStringLiteral("no-reply"));
}

TEST(Report, WrittenAlsoWhenTheRunIsRefused) {
    ProgramFolder folder;
    const ProgramResult result = RunProgram(
        folder, {QStringLiteral("READ"), QStringLiteral("8"), QStringLiteral("32.13.2025")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(Text(result.report, "exitMeaning"), QStringLiteral("error"));
    const QJsonArray errors = result.report.value(QStringLiteral("errors")).toArray();
    ASSERT_EQ(errors.size(), 1);
    // An invalid date says which form is expected, with an example in the regional format.
    EXPECT_TRUE(errors[0].toString().contains(QStringLiteral("\"05.03.2010 14:30:15\"")))
        << errors[0].toString().toStdString();
    EXPECT_TRUE(result.report.value(QStringLiteral("scales")).toArray().isEmpty());
}

TEST(Report, ConversionErrorsNameTheFileRowAndColumn) {
    struct Case {
        const char* name;
        const char* job;
        QByteArray csv;
        int row;
        QString column;
        QString named;  // what the error names beside its place
    };
    const QByteArray header =
        "PLU;TYPE;LABEL_NUMBER;BARCODE_NUMBER;BARCODE_PREFIX;PRICE;TARE;CODE;BEST_BEFORE;"
        "SHELF_LIFE;CERTIFICATE;GROUP;CENTERING;NAME;CONTENT;INFO_TYPE;INFO\r\n";
    const QByteArray good = "1;0;1;2;22;1,50;0;0;0;0;;3;0;a;;0;\r\n";
    const Case cases[] = {
        {"price", "1", header + good + "2;0;1;2;22;abc;0;0;0;0;;3;0;b;;0;\r\n", 3,
         QStringLiteral("PRICE"), QStringLiteral("abc")},
        // The columns are read in the record's order, so a short row fails at CENTERING first.
        {"short row", "1", header + "5;0;1\r\n", 2, QStringLiteral("CENTERING"),
         QStringLiteral("12")},  // the index of the column that is missing
        {"long text", "5", "m1;m2\r\nok;" + QByteArray(300, 'x') + "\r\n", 2, QStringLiteral("2"),
         QString::fromLatin1(RangeCheckError)},
    };
    for (const Case& c : cases) {
        ProgramFolder folder;
        folder.Write(QStringLiteral("Scales.txt"), "127.0.11.20\r\n");
        folder.Write(QStringLiteral("in.csv"), c.csv);
        const QString path = folder.File(QStringLiteral("in.csv"));
        const ProgramResult result =
            RunProgram(folder, {QStringLiteral("WRITE"), QString::fromLatin1(c.job), path});
        EXPECT_EQ(result.exitCode, 2) << c.name;
        const QString reported =
            result.report.value(QStringLiteral("errors")).toArray().at(0).toString();
        EXPECT_TRUE(NamesPlace(reported, path, c.row, c.column))
            << c.name << ": " << reported.toStdString();
        EXPECT_TRUE(QString(reported).remove(path).contains(c.named))
            << c.name << ": " << reported.toStdString();
        // Standard error says the same.
        EXPECT_TRUE(result.errors.contains(reported))
            << c.name << ": " << result.errors.toStdString();
    }
}

TEST(Report, ASerialPortThatDoesNotOpenSaysWhichDeviceAndWhy) {
    ProgramFolder folder;
    const QString device = folder.File(QStringLiteral("no-such-tty"));
    folder.WriteSettings({}, device);
    folder.Write(QStringLiteral("Scales.txt"), "COM3\r\n");

    const ProgramResult result =
        RunProgram(folder, {QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0")});

    EXPECT_EQ(result.exitCode, 1);
    const QJsonObject scale = ReportedScale(result.report, 0);
    EXPECT_EQ(Text(scale, "link"), QStringLiteral("serial"));
    EXPECT_EQ(Text(scale, "device"), device);
    const QString error = Text(JobOf(scale, "erase"), "error");
    EXPECT_TRUE(error.startsWith(device + QStringLiteral(": "))) << error.toStdString();
    EXPECT_GT(error.size(), device.size() + 2);
    EXPECT_TRUE(result.errors.contains(QStringLiteral("COM3 (KAV): erase not reached: ") + device))
        << result.errors.toStdString();
}

TEST(Report, AConnectionThatIsNeverAcceptedSaysItTimedOut) {
    // A listener that never accepts, its queue already full: the kernel drops further SYNs, so a
    // connection neither succeeds nor is refused.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    const auto closeAll = qScopeGuard([&] { ::close(listener); });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(5001);
    address.sin_addr.s_addr = htonl(0x7F000B1E);  // 127.0.11.30
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> fillers;
    const auto closeFillers = qScopeGuard([&] {
        for (const int fd : fillers)
            ::close(fd);
    });
    for (int i = 0; i < 3; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
    }
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), "127.0.11.30\r\n");

    const ProgramResult result =
        RunProgram(folder, {QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0")});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(Text(JobOf(ReportedScale(result.report, 0), "erase"), "error"),
              QStringLiteral("127.0.11.30:5001: no connection within 3000 ms"))
        << result.output.toStdString();
}

TEST(Report, ASerialPortTheUserMayNotOpenNamesTheGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the program as another user";
    // A terminal that belongs to root and is not open to others.
    int master = -1;
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    const auto closeTerminal = qScopeGuard([&] {
        ::close(slave);
        ::close(master);
    });
    ASSERT_EQ(::chmod(name, 0600), 0);
    ProgramFolder folder;
    folder.WriteSettings({}, QString::fromLocal8Bit(name));
    folder.Write(QStringLiteral("Scales.txt"), "COM3\r\n");
    QTemporaryDir reports;
    for (const QString& path : {folder.Path(), reports.path()})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);
    const QString reportPath = reports.filePath(QStringLiteral("report.json"));

    QProcess program;
    const QString output = RunAsNobody(program, folder, reportPath, false);

    EXPECT_EQ(program.exitCode(), 1) << output.toStdString();
    const QString error =
        Text(JobOf(ReportedScale(CheckedReport(reportPath), 0), "erase"), "error");
    EXPECT_TRUE(error.startsWith(QString::fromLocal8Bit(name) + QStringLiteral(": ")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("dialout"))) << error.toStdString();
}

// A file the clean-up cannot move stops the run, and the result file tells the files moved before
// it, so that they are found. In a folder with the sticky bit only a file's owner may move it; root
// may move any, so the program runs as another user.
TEST(Report, AFileThatCannotBeMovedLeavesTheMovedOnesTold) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the files to two users and run the program as one";
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), "127.0.11.45\r\n");  // never reached
    folder.Write(QStringLiteral("Logo.dat"), "logo");
    folder.Write(QStringLiteral("Summary.dat"), "summary");
    ASSERT_EQ(::chown(QFile::encodeName(folder.File(QStringLiteral("Logo.dat"))).constData(), 65534,
                      65534),
              0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder.Path()).constData(), 01777), 0);
    QTemporaryDir reports;
    ASSERT_EQ(::chmod(QFile::encodeName(reports.path()).constData(), 0777), 0);
    const QString reportPath = reports.filePath(QStringLiteral("report.json"));

    QProcess program;
    const QString output = RunAsNobody(program, folder, reportPath, true);

    EXPECT_EQ(program.exitCode(), 2) << output.toStdString();
    const QJsonObject report = CheckedReport(reportPath);
    const QStringList errors = Strings(report.value(QStringLiteral("errors")));
    ASSERT_EQ(errors.size(), 1) << output.toStdString();
    EXPECT_TRUE(errors[0].contains(folder.File(QStringLiteral("Summary.dat"))))
        << errors[0].toStdString();
    const QJsonObject archive = report.value(QStringLiteral("archive")).toObject();
    EXPECT_EQ(Strings(archive.value(QStringLiteral("files"))),
              QStringList{QStringLiteral("Logo.dat")});
    const QString relative = Text(archive, "relativeFolder");
    EXPECT_EQ(folder.Read(relative + QStringLiteral("/Logo.dat")), "logo");
    // Moved, not saved by this run: only `archive` lists it.
    EXPECT_TRUE(Strings(report.value(QStringLiteral("saved"))).isEmpty());
    EXPECT_EQ(folder.Read(QStringLiteral("Summary.dat")), "summary");
}

// Two lines of the same text: each outcome goes to the line that was served, by its place in the
// list, not to the first line of that text.
TEST(Report, OutcomesBelongToTheLineThatWasServed) {
    Scale scale(QStringLiteral("127.0.11.31"));
    ASSERT_TRUE(scale.Start({QStringLiteral("--sales"), QStringLiteral("3")}));
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"),
                 scale.Address().toLatin1() + "\r\n" + scale.Address().toLatin1() + "\r\n");
    QTemporaryDir reportDir;
    const QString reportPath = reportDir.filePath(QStringLiteral("report.json"));

    TerminalRun run;
    ASSERT_TRUE(run.Start(folder, {QStringLiteral("--report"), reportPath, QStringLiteral("READ"),
                                   QStringLiteral("8"), QStringLiteral("0")}));
    ASSERT_TRUE(run.AwaitOutput(QStringLiteral("Scales to serve"))) << run.Output().toStdString();
    run.Type("2\n");
    EXPECT_EQ(run.Wait(), 0) << run.Output().toStdString();

    const QJsonObject report = CheckedReport(reportPath);
    const QJsonObject first = ReportedScale(report, 0);
    const QJsonObject second = ReportedScale(report, 1);
    EXPECT_FALSE(first.value(QStringLiteral("ticked")).toBool());
    EXPECT_FALSE(first.value(QStringLiteral("reached")).toBool());
    EXPECT_TRUE(first.value(QStringLiteral("jobs")).toArray().isEmpty());
    EXPECT_TRUE(second.value(QStringLiteral("ticked")).toBool());
    EXPECT_TRUE(second.value(QStringLiteral("reached")).toBool());
    EXPECT_EQ(Text(FirstFile(JobOf(second, "download")), "outcome"), QStringLiteral("received"));
}

// A stop signal while the first scale's sales are read: the file under way ends at the next
// block, and the result file says what stopped the run, where each file stopped, and that the
// second scale, ticked, was never served.
TEST(Report, AStopSignalIsToldWithItsCauseAndWhatItLeftUnserved) {
    Scale slow(QStringLiteral("127.0.11.40"));
    Scale next(QStringLiteral("127.0.11.41"));
    // 50,000 sales at 20 ms a block: about 50 s, far longer than the stop takes.
    ASSERT_TRUE(slow.Start({QStringLiteral("--sales"), QStringLiteral("50000"),
                            QStringLiteral("--delay"), QStringLiteral("20")}));
    ASSERT_TRUE(next.Start({QStringLiteral("--sales"), QStringLiteral("3")}));
    ProgramFolder folder;
    folder.WriteSettings("[Global]\r\nAutoload=5");
    folder.Write(QStringLiteral("Scales.txt"),
                 slow.Address().toLatin1() + "\r\n" + next.Address().toLatin1() + "\r\n");
    QTemporaryDir reportDir;
    const QString reportPath = reportDir.filePath(QStringLiteral("report.json"));

    TerminalRun run;
    ASSERT_TRUE(run.Start(
        folder,
        {QStringLiteral("--report"), reportPath, QStringLiteral("READ"), QStringLiteral("8"),
         QStringLiteral("0"), QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0")}));
    const QDeadlineTimer deadline(60000);
    while (slow.Requests().filter(QStringLiteral("F8 55 CE 06 00 85 08")).size() < 5 &&
           !deadline.hasExpired())
        QThread::msleep(5);
    ::kill(pid_t(run.Pid()), SIGTERM);
    EXPECT_EQ(run.Wait(), 1) << run.Output().toStdString();

    const QJsonObject report = CheckedReport(reportPath);
    const QJsonObject stopped = report.value(QStringLiteral("stopped")).toObject();
    EXPECT_EQ(Text(stopped, "cause"), QStringLiteral("SIGTERM"));
    EXPECT_TRUE(stopped.value(QStringLiteral("duringJobs")).toBool());
    const QJsonObject first = ReportedScale(report, 0);
    const QJsonObject cut = FirstFile(JobOf(first, "download"));
    EXPECT_EQ(Text(cut, "outcome"), QStringLiteral("incomplete"));
    EXPECT_EQ(Text(cut, "reasonCode"), QStringLiteral("stopped"));
    // The erase never began.
    EXPECT_TRUE(JobOf(first, "erase").isEmpty());
    EXPECT_TRUE(first.value(QStringLiteral("notServed")).isNull());
    const QJsonObject second = ReportedScale(report, 1);
    EXPECT_TRUE(second.value(QStringLiteral("ticked")).toBool());
    EXPECT_TRUE(second.value(QStringLiteral("jobs")).toArray().isEmpty());
    EXPECT_EQ(Text(second.value(QStringLiteral("notServed")).toObject(), "reasonCode"),
              QStringLiteral("stopped"));
    for (const QString& name : Strings(cut.value(QStringLiteral("saved"))))
        EXPECT_TRUE(QFileInfo(QDir(folder.Path()).filePath(name)).isFile()) << name.toStdString();
}

// A stop before the jobs (at the question which scales to serve) serves nothing: the result file
// says so, and why the ticked scale got nothing.
TEST(Report, AStopBeforeTheJobsIsToldToo) {
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), "127.0.11.42\r\n127.0.11.43\r\n");
    QTemporaryDir reportDir;
    const QString reportPath = reportDir.filePath(QStringLiteral("report.json"));
    TerminalRun run;
    ASSERT_TRUE(run.Start(folder, {QStringLiteral("--report"), reportPath, QStringLiteral("READ"),
                                   QStringLiteral("8"), QStringLiteral("0")}));
    ASSERT_TRUE(run.AwaitOutput(QStringLiteral("Scales to serve"))) << run.Output().toStdString();
    ::kill(pid_t(run.Pid()), SIGINT);
    EXPECT_EQ(run.Wait(), 3) << run.Output().toStdString();

    const QJsonObject report = CheckedReport(reportPath);
    const QJsonObject stopped = report.value(QStringLiteral("stopped")).toObject();
    EXPECT_EQ(Text(stopped, "cause"), QStringLiteral("SIGINT"));
    EXPECT_FALSE(stopped.value(QStringLiteral("duringJobs")).toBool(true));
    EXPECT_TRUE(report.value(QStringLiteral("saved")).toArray().isEmpty());
    // The first scale is ticked while the question waits for its answer.
    EXPECT_EQ(
        Text(ReportedScale(report, 0).value(QStringLiteral("notServed")).toObject(), "reasonCode"),
        QStringLiteral("stopped"));
    EXPECT_TRUE(ReportedScale(report, 1).value(QStringLiteral("notServed")).isNull());
}

// Every file the run saved is listed relative to the working folder, and is there: the file it
// converted for the upload, what it received and the CSV made of it, and the sales of an earlier
// run that it moved into the archive. The times carry their offset from UTC.
TEST(Report, SavedFilesAreListedRelativeToTheFolderAndTimesCarryTheirOffset) {
    Scale scale(QStringLiteral("127.0.11.44"));
    ASSERT_TRUE(scale.Start({QStringLiteral("--sales"), QStringLiteral("3")}));
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), scale.Address().toLatin1() + "\r\n");
    folder.Write(QStringLiteral("Transact10.0.0.1.csv"), "earlier\r\n");
    const QString messages =
        QDir(QStringLiteral(TARVONIX_SOURCE_DIR)).filePath(QStringLiteral("examples/messages.csv"));
    // Five hours east of UTC all year, spelled so that no time zone database is needed.
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "<+05>-5");
    const auto restore = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", zone);
        else
            qunsetenv("TZ");
    });

    const ProgramResult result =
        RunProgram(folder, {QStringLiteral("WRITE"), QStringLiteral("5"), messages,
                            QStringLiteral("READ"), QStringLiteral("8"), QStringLiteral("0")});
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();

    const QJsonObject& report = result.report;
    for (const char* key : {"started", "ended"})
        EXPECT_TRUE(Text(report, key).endsWith(QStringLiteral("+05:00")))
            << Text(report, key).toStdString();
    const QJsonObject archive = report.value(QStringLiteral("archive")).toObject();
    const QString relative = Text(archive, "relativeFolder");
    EXPECT_TRUE(relative.startsWith(QStringLiteral("archive/"))) << relative.toStdString();
    EXPECT_EQ(QDir(folder.Path()).filePath(relative), Text(archive, "folder"));
    const QString sales = QStringLiteral("Transact") + scale.Address();
    // The earlier sales that the clean-up moved are this run's `archive`, not what it saved.
    const QStringList expected = {QStringLiteral("text.dat"), sales + QStringLiteral(".dat"),
                                  sales + QStringLiteral(".csv")};
    EXPECT_EQ(Strings(report.value(QStringLiteral("saved"))), expected);
    for (const QString& name : expected)
        EXPECT_TRUE(QFileInfo(QDir(folder.Path()).filePath(name)).isFile()) << name.toStdString();
    EXPECT_EQ(Strings(archive.value(QStringLiteral("files"))),
              QStringList{QStringLiteral("Transact10.0.0.1.csv")});
    EXPECT_EQ(folder.Read(relative + QStringLiteral("/Transact10.0.0.1.csv")), "earlier\r\n");
}

// Each scale's reading of a kind is its own file, so that the erase of every scale rests on its
// own copy; a reply that names another file than the one asked for makes the reading
// incomplete, and the scale keeps its file.
TEST(Report, EachScaleErasesOnItsOwnCopyAndOnlyARepliedFileCounts) {
    Scale first(QStringLiteral("127.0.11.50"));
    Scale second(QStringLiteral("127.0.11.51"));
    Scale confused(QStringLiteral("127.0.11.52"));
    const QByteArray firstTotals(1500, 'a'), secondTotals(700, 'b');
    ASSERT_TRUE(WriteFile(first.File(QStringLiteral("Summary.dat")), firstTotals));
    ASSERT_TRUE(WriteFile(second.File(QStringLiteral("Summary.dat")), secondTotals));
    ASSERT_TRUE(WriteFile(confused.File(QStringLiteral("Summary.dat")), firstTotals));
    ASSERT_TRUE(first.Start({}));
    ASSERT_TRUE(second.Start({}));
    // Every reply after command 128 names the next file number.
    ASSERT_TRUE(confused.Start({QStringLiteral("--other-file-after"), QStringLiteral("1")}));
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), first.Address().toLatin1() + "\r\n" +
                                                   second.Address().toLatin1() + "\r\n" +
                                                   confused.Address().toLatin1() + "\r\n");

    const ProgramResult result =
        RunProgram(folder,
                   {QStringLiteral("READ"), QStringLiteral("7"), QStringLiteral("0"),
                    QStringLiteral("ERASE"), QStringLiteral("7"), QStringLiteral("0")},
                   {QStringLiteral("--console"), QStringLiteral("--all")});

    EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();
    const QString firstCopy = QStringLiteral("Summary") + first.Address() + QStringLiteral(".dat");
    const QString secondCopy =
        QStringLiteral("Summary") + second.Address() + QStringLiteral(".dat");
    EXPECT_EQ(folder.Read(firstCopy), firstTotals);
    EXPECT_EQ(folder.Read(secondCopy), secondTotals);
    // The shared name holds the last whole reading.
    EXPECT_EQ(folder.Read(QStringLiteral("Summary.dat")), secondTotals);
    EXPECT_FALSE(QFile::exists(first.File(QStringLiteral("Summary.dat"))));
    EXPECT_FALSE(QFile::exists(second.File(QStringLiteral("Summary.dat"))));
    EXPECT_EQ(ReadFile(confused.File(QStringLiteral("Summary.dat"))), firstTotals);

    const QJsonObject& report = result.report;
    EXPECT_EQ(
        Strings(
            FirstFile(JobOf(ReportedScale(report, 0), "download")).value(QStringLiteral("saved"))),
        QStringList{firstCopy});
    EXPECT_EQ(
        Strings(
            FirstFile(JobOf(ReportedScale(report, 1), "download")).value(QStringLiteral("saved"))),
        QStringList({secondCopy, QStringLiteral("Summary.dat")}));
    for (const int scale : {0, 1}) {
        EXPECT_EQ(Text(FirstFile(JobOf(ReportedScale(report, scale), "erase")), "outcome"),
                  QStringLiteral("erased"));
    }
    const QJsonObject read = FirstFile(JobOf(ReportedScale(report, 2), "download"));
    EXPECT_EQ(Text(read, "outcome"), QStringLiteral("incomplete"));
    EXPECT_EQ(Text(read, "reasonCode"), QStringLiteral("other-block"));
    EXPECT_FALSE(read.value(QStringLiteral("verified")).toBool());
    const QJsonObject kept = FirstFile(JobOf(ReportedScale(report, 2), "erase"));
    EXPECT_EQ(Text(kept, "outcome"), QStringLiteral("kept"));
    EXPECT_EQ(Text(kept, "reasonCode"), QStringLiteral("incomplete-read"));
}

namespace {

// The kind of entry at `path`, its last part not followed: S_IFREG, S_IFIFO, S_IFLNK, ...; 0 for
// none.
mode_t KindAt(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// What arrives through the FIFO at `path` until its writer closes it, read on a thread of its own.
class FifoReader {
public:
    explicit FifoReader(const QString& path) : path_(path) {
        thread_ = std::thread([this] {
            QFile fifo(path_);
            if (fifo.open(QIODevice::ReadOnly))  // waits for the writer
                bytes_ = fifo.readAll();
        });
    }
    // The bytes, once the writer has closed its end; a writer that never came is stood in for,
    // so that the reader ends all the same.
    QByteArray Bytes() {
        if (thread_.joinable()) {
            const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            thread_.join();
        }
        return bytes_;
    }
    ~FifoReader() { Bytes(); }

private:
    QString path_;
    QByteArray bytes_;
    std::thread thread_;
};

// Checks one result file's bytes as CheckedReport checks a file.
QJsonObject CheckedReportBytes(const QByteArray& bytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.json"));
    EXPECT_TRUE(WriteFile(path, bytes));
    return CheckedReport(path);
}

}  // namespace

// A result file that is a stream is written as one, never replaced: "-" is standard output, which
// then carries the JSON alone (the console's lines go to standard error); a FIFO is written for
// its reader; a character device takes it as it comes.
TEST(Report, AStreamIsWrittenAsItStands) {
    QTemporaryDir outside;
    const QString fifo = outside.filePath(QStringLiteral("report.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString report;
        mode_t kind;  // what it is, before and after
    };
    const Case cases[] = {
        {QStringLiteral("-"), 0},
        {fifo, S_IFIFO},
        {QStringLiteral("/dev/null"), S_IFCHR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report.toStdString());
        ProgramFolder folder;
        folder.Write(QStringLiteral("Scales.txt"), "127.0.11.53\r\n");  // nothing listens there
        if (c.kind) {
            ASSERT_EQ(KindAt(c.report), c.kind);
        }
        std::unique_ptr<FifoReader> reader;
        if (c.kind == S_IFIFO)
            reader = std::make_unique<FifoReader>(fifo);
        const ProgramResult result = RunProgramReportingTo(
            folder, c.report, {QStringLiteral("READ"), QStringLiteral("1"), QStringLiteral("0")});
        EXPECT_EQ(result.exitCode, 1) << result.errors.toStdString();  // not reached
        if (c.kind) {
            EXPECT_EQ(KindAt(c.report), c.kind);
        }
        EXPECT_FALSE(QFile::exists(c.report + QStringLiteral(".tarvonix-part")));
        const QString outcome = QStringLiteral("127.0.11.53");
        if (c.kind == S_IFCHR) {
            EXPECT_TRUE(result.output.contains(outcome)) << result.output.toStdString();
            continue;
        }
        const QByteArray json = reader ? reader->Bytes() : result.output.toUtf8();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
        EXPECT_EQ(document.object().value(QStringLiteral("exitCode")).toInt(-1), 1);
        EXPECT_FALSE(CheckedReportBytes(json).isEmpty());
        // The console's lines, on standard error when standard output is the result file.
        EXPECT_TRUE((reader ? result.output : result.errors).contains(outcome))
            << result.output.toStdString() << result.errors.toStdString();
    }
}

// A link in the result file's place, whatever it points to, and anything else that is neither a
// regular file nor a stream is refused before the search: nothing is touched, the link and its
// target stay as they were.
TEST(Report, ALinkOrOtherEntryInItsPlaceIsRefusedBeforeTheSearch) {
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("target.json"));
    ASSERT_TRUE(WriteFile(target, "the target"));
    const QString fifo = outside.filePath(QStringLiteral("target.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char* name;
        QString linkTo;  // empty: no link
        mode_t kind;
    };
    const Case cases[] = {
        {"link to a file", target, S_IFLNK},
        {"link to nothing", outside.filePath(QStringLiteral("missing")), S_IFLNK},
        {"link to a FIFO", fifo, S_IFLNK},
        {"folder", {}, S_IFDIR},
        {"socket", {}, S_IFSOCK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        folder.Write(QStringLiteral("Scales.txt"), "127.0.11.54\r\n");
        QTemporaryDir place;
        const QString report = place.filePath(QStringLiteral("report.json"));
        const QByteArray name = QFile::encodeName(report);
        int socket = -1;
        if (c.kind == S_IFLNK) {
            ASSERT_EQ(::symlink(QFile::encodeName(c.linkTo).constData(), name.constData()), 0);
        } else if (c.kind == S_IFDIR) {
            ASSERT_EQ(::mkdir(name.constData(), 0700), 0);
        } else {
            socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address),
                      0);
        }
        const auto closeSocket = qScopeGuard([socket] {
            if (socket >= 0)
                ::close(socket);
        });

        const ProgramResult result = RunProgramReportingTo(
            folder, report, {QStringLiteral("READ"), QStringLiteral("1"), QStringLiteral("0")});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.errors.contains(QLatin1Char('"') + report + QLatin1Char('"')))
            << result.errors.toStdString();
        EXPECT_EQ(KindAt(report), c.kind);
        if (c.kind == S_IFLNK) {
            EXPECT_EQ(QFile::symLinkTarget(report), c.linkTo);
        }
        EXPECT_EQ(ReadFile(target), "the target");
        EXPECT_EQ(KindAt(fifo), mode_t(S_IFIFO));
        EXPECT_EQ(
            QDir(place.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("report.json")});
        EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("Tv.log"))));
    }
}
