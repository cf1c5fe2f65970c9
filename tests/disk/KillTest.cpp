// A run killed (SIGKILL) while it writes the CSV of 1,000,000 sales (READ 8 0) leaves no part of
// that CSV under its final name, only a temporary file; the next run in that folder removes
// every such leftover.

#include <QDeadlineTimer>
#include <QFileInfo>

#include "DiskSupport.h"

using namespace tarvonix;
using namespace tarvonix::test;

TEST(Kill, DuringAnExportLeavesNoPartialCsv) {
    const QString address = QStringLiteral("127.0.10.30");
    Scale scale(address);
    ASSERT_TRUE(scale.Start({QStringLiteral("--sales"), QStringLiteral("1000000")}));
    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), address.toLatin1() + "\r\n");
    const QString csv = folder.File(QStringLiteral("Transact") + address + QStringLiteral(".csv"));
    const QString csvPart = csv + QLatin1String(TemporarySuffix);

    EnsureApplication();
    QProcess program;
    program.setStandardInputFile(QProcess::nullDevice());
    program.setProcessEnvironment(ProgramEnvironment());
    program.start(ProgramPath(),
                  {QStringLiteral("--console"), QStringLiteral("--dir"), folder.Path(),
                   QStringLiteral("READ"), QStringLiteral("8"), QStringLiteral("0")});
    ASSERT_TRUE(program.waitForStarted());
    // Killed as soon as the CSV is being written; the guard only keeps a broken run from
    // hanging the test.
    const QDeadlineTimer guard(600000);
    while (program.state() != QProcess::NotRunning && QFileInfo(csvPart).size() == 0 &&
           !guard.hasExpired())
        program.waitForFinished(5);
    ASSERT_EQ(program.state(), QProcess::Running) << "the export was not seen before the run ended";
    program.kill();
    program.waitForFinished();

    EXPECT_FALSE(QFile::exists(csv));
    EXPECT_TRUE(QFile::exists(csvPart));
    // The sales received before the export are whole under their name.
    EXPECT_TRUE(folder.Read(QStringLiteral("Transact") + address + QStringLiteral(".dat")) ==
                ReadFile(scale.File(QStringLiteral("Transact.dat"))));

    // Any made file's leftover goes, not only the sales files that the clean-up matches anyway.
    folder.Write(QStringLiteral("products.dat") + QLatin1String(TemporarySuffix), "cut");
    const ProgramResult next =
        RunProgram(folder, {QStringLiteral("READ"), QStringLiteral("4"), QStringLiteral("0")});
    EXPECT_NE(next.exitCode, -1) << next.errors.toStdString();
    EXPECT_EQ(QDir(folder.Path())
                  .entryList({QLatin1String("*") + QLatin1String(TemporarySuffix)}, QDir::Files),
              QStringList())
        << next.errors.toStdString();
}
