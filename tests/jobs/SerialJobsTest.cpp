/*
 * Runs the upload, download and erase jobs against a simulated scale on a serial line and checks
 * the steps shown, the files left on both sides and the requests the scale received. Each test
 * starts the scale, puts input files in a working folder, adds an item to the run and calls a job.
 * The run carries plan, scales and outcomes from one job to the next, and the view keeps adding
 * steps, so tests that run several jobs reset what they compare.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include "JobSupport.h"
#include "data/IniFile.h"
#include "jobs/Receive.h"
#include "jobs/Transmit.h"
#include "link/SerialPort.h"
#include "support/Platform.h"

using namespace tarvonix;
using namespace tarvonix::test;
using Step = RecordingView::Step;

namespace {

// A scale on a pseudo-terminal that "COM3" opens; every other COM name is disabled.
class SerialJobs : public ::testing::Test {
protected:
    bool StartScale(const QStringList& extra = {}) {
        return StartSerialScale(scale, ports.path(), extra);
    }
    // The open port is shared by the whole process, not owned by the fixture, so it is closed here
    // before the scale and its folder go away. With no port open, as after a skip, this has no
    // effect.
    void TearDown() override { ClosePort(); }

    QString Working(const QString& name) const { return QDir(folder.path()).filePath(name); }

    QTemporaryDir ports;
    Scale scale{QStringLiteral("127.0.4.1")};
    QTemporaryDir folder;
    RecordingView view;
    // Declared last because it is built from the folder's path and the view, which must exist
    // before it and outlive it.
    JobRun run{folder.path(), RegionalSettings{}, view};
};

}  // namespace

TEST_F(SerialJobs, UploadDownloadAndEraseOverTheLine) {
    SKIP_ON_WINDOWS(NotOnWindows::PseudoTerminal);
    ASSERT_TRUE(StartScale({QStringLiteral("--sales"), QStringLiteral("2")}));
    const QString item = QStringLiteral("COM3 (ДЛН)");
    run.AddScale(QStringLiteral("COM3"), item);
    QByteArray products(1500, 'p');
    ASSERT_TRUE(WriteFile(Working(QStringLiteral("products.dat")), products));

    UploadJob(run);
    EXPECT_EQ(view.steps, (QList<Step>{{QStringLiteral("Подключение к весам: ") + item, 1000},
                                       {QStringLiteral("Выгрузка данных в весы: ") + item, 1000},
                                       {QStringLiteral("Выгрузка завершена успешно"), 2000}}));
    EXPECT_EQ(ReadFile(scale.File(QStringLiteral("Products.dat"))), products);

    view.steps.clear();
    // Planned together, as a command line with READ 8 0 READ 4 0 ERASE 8 0 plans them.
    run.plan.readKinds = {8, 4};
    // Stays in the plan through the download and is what the later EraseJob acts on.
    run.plan.eraseKinds = {8};
    DownloadJob(run);
    EXPECT_EQ(view.steps, (QList<Step>{{QStringLiteral("Подключение к весам: ") + item, 1000},
                                       {QStringLiteral("Получение данных от весов: ") + item, 1000},
                                       {NotFoundText(4), 1000}}));
    // The whole item names the sales files, its letters and blank included.
    EXPECT_EQ(ReadFile(Working(QStringLiteral("TransactCOM3 (ДЛН).csv"))).count("\r\n"), 3);

    view.steps.clear();
    EraseJob(run);
    EXPECT_EQ(view.steps.last(), (Step{QStringLiteral("Стирание файлов завершено"), 1000}));
    EXPECT_FALSE(QFile::exists(scale.File(QStringLiteral("Transact.dat"))));
}

TEST_F(SerialJobs, SilentScaleGetsEachProductsFrameFourTimes) {
    SKIP_ON_WINDOWS(NotOnWindows::PseudoTerminal);
    ASSERT_TRUE(StartScale({QStringLiteral("--silent-after"), QStringLiteral("1")}));
    run.AddScale(QStringLiteral("COM3"), QStringLiteral("COM3 (KAV)"));
    // 2000 bytes need two blocks, but the second is not sent once the first stays unanswered.
    WriteFile(Working(QStringLiteral("products.dat")), QByteArray(2000, 'p'));
    WriteFile(Working(QStringLiteral("text.dat")), QByteArray(1500, 't'));

    UploadJob(run);

    EXPECT_EQ(view.steps.last(), (Step{QStringLiteral("Ошибка передачи данных"), 2000}));
    EXPECT_EQ(run.outcomes.value(0).uploadVerdict, UploadNoReply);
    const QStringList requests = scale.Requests();
    // Stops the test on a wrong count, since the checks below index up to requests[6].
    ASSERT_EQ(requests.size(), 1 + 4 + 2);  // 128, block 1 four times, each text block once
    for (int i = 2; i <= 4; ++i)
        EXPECT_EQ(requests[i], requests[1]);
    // The text is one repeated letter, so the two requests can differ only by block, not by
    // content.
    EXPECT_NE(requests[5], requests[6]);
}

TEST_F(SerialJobs, TextsAloneGiveTheErrorVerdict) {
    SKIP_ON_WINDOWS(NotOnWindows::PseudoTerminal);
    ASSERT_TRUE(StartScale());
    run.AddScale(QStringLiteral("COM3"), QStringLiteral("COM3"));
    WriteFile(Working(QStringLiteral("text.dat")), "t");
    UploadJob(run);
    // The connection succeeded, so the error below comes from the transfer.
    EXPECT_TRUE(run.outcomes.value(0).reached);
    EXPECT_EQ(view.steps.last(), (Step{QStringLiteral("Ошибка передачи данных"), 2000}));
}

TEST_F(SerialJobs, ItemsWithoutAPortThatOpens) {
#ifdef _WIN32
    // No line for COM3 there: every COM name is disabled, and the scale never runs.
    LoadPortMap(IniFile::Parse(PortsSection()));
#else
    ASSERT_TRUE(StartScale());
#endif
    // COM0 and COM12 lie outside the nine mapped names; COM4 is inside them but disabled.
    for (const QString& item :
         {QStringLiteral("COM0"), QStringLiteral("COM4"), QStringLiteral("COM12")}) {
        view.steps.clear();
        // Replaces the list, so each pass has one scale and, with outcomes cleared, one outcome.
        run.scales = {ScaleEntry{item, 1, item}};
        run.outcomes.clear();
        EraseJob(run);
        ASSERT_EQ(run.outcomes.size(), 1);
        EXPECT_FALSE(run.outcomes[0].reached);
        EXPECT_EQ(view.steps,
                  (QList<Step>{{QStringLiteral("Подключение к весам: ") + item, 1000},
                               {QStringLiteral("Ошибка подключения к весам: ") + item, 1000}}));
    }
    // Where the scale runs on COM3, this shows that no item fell through to that line.
    EXPECT_TRUE(scale.Requests().isEmpty());
}
