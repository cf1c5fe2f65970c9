// The main window under the offscreen platform: its two sizes, the choice of scales and what
// closing or an error does to the run. Scales come from "Scales.txt" (no search is ever
// made) and are unreachable loopback addresses; no COM name opens a device.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/frontends/MainWindow.h"
#include "app/run/JobArguments.h"
#include "app/run/ProgramRun.h"
#include "link/ScaleSearch.h"
#include "support/Scale.h"

namespace tarvonix {
namespace {

// A working folder with the given "Scales.txt" and a "Tarvonix.ini" that maps every COM name to
// nothing, plus `global` lines for its [Global] section.
class Folder {
public:
    explicit Folder(const QByteArray& scales, const QByteArray& global = {}) {
        Write("Scales.txt", scales);
        QByteArray ini = "[Ports]\r\n";
        for (int n = 1; n <= 9; ++n)
            ini += "COM" + QByteArray::number(n) + "=\r\n";
        if (!global.isEmpty())
            ini += "[Global]\r\n" + global + "\r\n";
        Write("Tarvonix.ini", ini);
    }

    QString Path() const { return dir_.path() + QLatin1Char('/'); }
    QString File(const char* name) const { return QDir(dir_.path()).filePath(QLatin1String(name)); }
    void Write(const char* name, const QByteArray& bytes) const {
        QFile file(File(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray Read(const char* name) const {
        QFile file(File(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
};

// Runs `step` once, from within whatever event loop runs, as soon as `ready` holds; given up when
// `scope` goes.
void When(QObject* scope, std::function<bool()> ready, std::function<void()> step) {
    auto* timer = new QTimer(scope);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, step] {
        if (!ready())
            return;
        timer->stop();
        timer->deleteLater();
        step();
    });
    timer->start(10);
}

template <typename Control>
Control* Find(TForm1& form, const char* name) {
    auto* control = form.findChild<Control*>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

QString StateText(TForm1& form) {
    return Find<QLabel>(form, "State")->text();
}

QList<QByteArray> Arguments(std::initializer_list<const char*> texts) {
    QList<QByteArray> arguments;
    for (const char* text : texts)
        arguments << QByteArray(text);
    return arguments;
}

void ClickItem(TForm1& form, int row, int x) {
    auto* list = Find<QListWidget>(form, "ScalesList");
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, rect.center().y()));
}

const QStringList InfoLines = {
    QStringLiteral("Возможные причины:"),
    QStringLiteral("- общие:"),
    QStringLiteral("1. Весы не включены."),
    QStringLiteral("- при подключении по COM-порту:"),
    QStringLiteral("1. Неисправен интерфейсный кабель COM."),
    QStringLiteral("2. COM-порт отключен или отсутствует в системе."),
    QStringLiteral("3. COM-порт занят другим приложением."),
    QStringLiteral("- при подключении по Ethernet:"),
    QStringLiteral("1. Неисправен интерфейсный кабель Ethernet."),
    QStringLiteral("2. Настройки сети в весах не соответствуют настройкам сети компьютера."),
    QStringLiteral("3. Обмен данными с весами блокирован брандмауэром системы."),
};

TEST(Window, CreatingTheWindowStartsTheLog) {
    Folder folder("");
    TForm1 form(folder.Path(), {}, RegionalSettings{});
    EXPECT_TRUE(folder.Read("Tv.log").contains("Program Start"));
}

TEST(Window, TheFirstFrameShowsTheFirstStateText) {
    Folder folder("127.0.5.1\r\n");
    TForm1 form(folder.Path(), {}, RegionalSettings{});
    EXPECT_EQ(StateText(form), SearchingText());
}

TEST(Window, ChoiceWaitsForOkAndAClickAnywhereOnAnItemTogglesIt) {
    Folder folder("127.0.5.1\r\n127.0.5.2\r\n");
    TForm1 form(folder.Path(), Arguments({"ERASE", "1", "0"}), RegionalSettings{});

    When(
        &form, [&] { return form.Run().WaitingForChoice(); },
        [&] {
            EXPECT_EQ(form.size(), QSize(457, 300));
            EXPECT_EQ(StateText(form), QStringLiteral("Выберите весы и нажмите кнопку \"OK\""));
            auto* panel = Find<QWidget>(form, "Panel");
            EXPECT_TRUE(panel->isVisible());
            EXPECT_EQ(panel->geometry(), QRect(0, 41, 457, 240));
            EXPECT_TRUE(Find<QPlainTextEdit>(form, "Info")->isHidden());
            auto* list = Find<QListWidget>(form, "ScalesList");
            ASSERT_EQ(list->count(), 2);
            EXPECT_EQ(list->item(0)->text(), QStringLiteral("127.0.5.1 (KAV)"));
            EXPECT_EQ(list->item(1)->text(), QStringLiteral("127.0.5.2 (KAV)"));
            EXPECT_EQ(list->visualItemRect(list->item(0)).height(), 17);
            EXPECT_EQ(form.Ticks(), QList<bool>({true, false}));

            // on the check box, on the text, far right on the blank part of the row
            for (const int x : {8, 60, list->viewport()->width() - 4}) {
                const bool before = form.Ticks()[1];
                ClickItem(form, 1, x);
                EXPECT_NE(form.Ticks()[1], before) << "click at x " << x;
                EXPECT_TRUE(form.Ticks()[0]);
            }
            QTest::mouseClick(Find<QPushButton>(form, "OkButton"), Qt::LeftButton);
        });

    EXPECT_EQ(form.Exec(), ExitIncomplete);  // nothing listens there
    EXPECT_EQ(form.Run().Jobs().outcomes.size(), 2);
    EXPECT_EQ(form.size(), QSize(457, 100));
}

// Started without jobs (the menu entry does so) the window lists the scales found, with nothing
// to tick, and stays until the user closes it; nothing in the folder is touched but the logs.
TEST(Window, WithoutJobsTheScalesAreListedUntilTheUserCloses) {
    struct Case {
        QByteArray scales;
        int listed;
        int exitCode;
    };
    const Case cases[] = {
        {"127.0.5.11\r\n", 1, ExitDone},
        {"127.0.5.12\r\n127.0.5.13\r\n127.0.5.14\r\n", 3, ExitDone},  // beyond Autoload
        {"", 0, ExitNothingServed},
    };
    for (const Case& c : cases) {
        Folder folder(c.scales);
        folder.Write("log.dat", "earlier");
        TForm1 form(folder.Path(), {}, RegionalSettings{});
        QElapsedTimer open;
        When(
            &form,
            [&] {
                if (!form.Run().LookingOnly() && !form.Run().NoScalesFound())
                    return false;
                if (!open.isValid())
                    open.start();
                return open.elapsed() > 300;  // long past anything the run would do by itself
            },
            [&] {
                EXPECT_TRUE(form.isVisible());
                EXPECT_EQ(form.Run().LookingOnly(), c.listed > 0);
                auto* list = Find<QListWidget>(form, "ScalesList");
                if (c.listed > 0) {
                    EXPECT_TRUE(list->isVisible());
                    ASSERT_EQ(list->count(), c.listed);
                    EXPECT_EQ(list->item(0)->text(), form.Run().Scales()[0].item);
                    ClickItem(form, 0, 8);
                    for (int row = 0; row < list->count(); ++row)
                        EXPECT_FALSE(list->item(row)->data(Qt::CheckStateRole).isValid());
                    EXPECT_FALSE(Find<QPushButton>(form, "OkButton")->isVisible());
                    auto* buttons = Find<QDialogButtonBox>(form, "Buttons");
                    EXPECT_TRUE(buttons->isVisible());
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Close), Qt::LeftButton);
                } else {
                    EXPECT_TRUE(Find<QPlainTextEdit>(form, "Info")->isVisible());
                    form.close();
                }
            });

        EXPECT_EQ(form.Exec(), c.exitCode) << c.listed;
        EXPECT_FALSE(form.Run().JobsStarted());
        EXPECT_EQ(folder.Read("log.dat"), "earlier");
        form.ShowSummary();  // nothing fell short: no summary, the window goes
        EXPECT_FALSE(form.isVisible());
    }
}

TEST(Window, OnlyTheTickedScalesAreServed) {
    Folder folder("127.0.5.201\r\n127.0.5.202\r\n");
    TForm1 form(folder.Path(), Arguments({"ERASE", "1", "0"}), RegionalSettings{});

    When(
        &form, [&] { return form.Run().WaitingForChoice(); },
        [&] {
            ClickItem(form, 0, 60);
            ClickItem(form, 1, 60);
            QTest::mouseClick(Find<QPushButton>(form, "OkButton"), Qt::LeftButton);
        });

    EXPECT_EQ(form.Exec(), ExitIncomplete);  // nothing listens there
    const QList<ScaleOutcome>& outcomes = form.Run().Jobs().outcomes;
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].item, QStringLiteral("127.0.5.202 (KAV)"));
}

TEST(Window, NothingFoundShowsTheCausesAndOkEndsTheRun) {
    Folder folder("");
    TForm1 form(folder.Path(), Arguments({"ERASE", "1", "0"}), RegionalSettings{});

    When(
        &form, [&] { return form.Run().NoScalesFound(); },
        [&] {
            EXPECT_EQ(form.size(), QSize(457, 300));
            auto* state = Find<QLabel>(form, "State");
            EXPECT_EQ(state->text(), QStringLiteral("Ни одни весы не найдены"));
            EXPECT_EQ(state->palette().color(QPalette::WindowText), QColor(Qt::red));
            auto* info = Find<QPlainTextEdit>(form, "Info");
            EXPECT_TRUE(info->isVisible());
            EXPECT_EQ(info->toPlainText().split(QLatin1Char('\n')), InfoLines);
            EXPECT_FALSE(Find<QListWidget>(form, "ScalesList")->isVisible());
            auto* ok = Find<QPushButton>(form, "OkButton");
            EXPECT_TRUE(ok->isVisible());
            QTest::mouseClick(ok, Qt::LeftButton);
        });

    EXPECT_EQ(form.Exec(), ExitNothingServed);
    EXPECT_FALSE(QFile::exists(folder.File("log.dat")));
}

TEST(Window, ClosingWhileTheListWaitsEndsWithoutJobs) {
    Folder folder("127.0.5.1\r\n127.0.5.2\r\n");
    TForm1 form(folder.Path(), Arguments({"ERASE", "1", "0"}), RegionalSettings{});

    When(
        &form, [&] { return form.Run().WaitingForChoice(); }, [&] { form.close(); });

    EXPECT_EQ(form.Exec(), ExitNothingServed);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(QFile::exists(folder.File("log.dat")));
}

TEST(Window, NothingTickedAtOkServesNothing) {
    Folder folder("127.0.5.1\r\n127.0.5.2\r\n");
    folder.Write("products.dat", "earlier");
    folder.Write("log.dat", "earlier");
    TForm1 form(folder.Path(), Arguments({"ERASE", "1", "0"}), RegionalSettings{});

    When(
        &form, [&] { return form.Run().WaitingForChoice(); },
        [&] {
            ClickItem(form, 0, 60);
            EXPECT_EQ(form.Ticks(), QList<bool>({false, false}));
            QTest::mouseClick(Find<QPushButton>(form, "OkButton"), Qt::LeftButton);
        });

    EXPECT_EQ(form.Exec(), ExitNothingServed);
    EXPECT_TRUE(form.Run().Jobs().outcomes.isEmpty());
    EXPECT_EQ(folder.Read("products.dat"), "earlier");
    EXPECT_EQ(folder.Read("log.dat"), "earlier");
}

// The search is played by the test: the discovery thread is stopped before it could broadcast,
// and the test publishes the "found" scale once the window has been closed during the wait.
TEST(Window, ClosingDuringTheSearchServesNothing) {
    Folder folder("");
    QFile::remove(folder.File("Scales.txt"));
    folder.Write("products.dat", "earlier");
    TForm1 form(folder.Path(), Arguments({"ERASE", "1", "0"}), RegionalSettings{});
    StopScalesThread();
    const auto reset = qScopeGuard([] {
        SearchRequested = false;
        SearchDone = false;
        ScaleAddresses.clear();
        ScaleModes.clear();
    });

    When(
        &form, [] { return SearchRequested.load(); },
        [&] {
            form.close();
            EXPECT_TRUE(form.isVisible());  // held until the search is over
            ScaleAddresses = QStringList{QStringLiteral("127.0.5.231")};
            ScaleModes = QList<quint8>{1};
            SearchDone = true;
        });

    EXPECT_EQ(form.Exec(), ExitNothingServed);
    EXPECT_FALSE(form.Run().JobsStarted());
    EXPECT_EQ(folder.Read("products.dat"), "earlier");
    EXPECT_FALSE(QFile::exists(folder.File("log.dat")));
}

TEST(Window, ClosingWhileTheJobsRunStopsAfterTheCurrentScale) {
    Folder folder("127.0.5.211\r\n127.0.5.212\r\n", "Autoload=5");
    TForm1 form(folder.Path(), Arguments({"ERASE", "1", "0"}), RegionalSettings{});

    When(
        &form,
        [&] { return StateText(form) == QStringLiteral("Подключение к весам: 127.0.5.211 (KAV)"); },
        [&] {
            form.close();
            EXPECT_TRUE(form.isVisible());  // the run goes on to the end of this scale
        });

    EXPECT_EQ(form.Exec(), ExitIncomplete);
    EXPECT_EQ(StateText(form), QStringLiteral("Ошибка подключения к весам: 127.0.5.211 (KAV)"));
    EXPECT_EQ(form.Run().Jobs().outcomes.size(), 1);
}

// The general error report: a message box with the error's text, then the window stays with its
// last state text until the user closes it.
struct ErrorCase {
    const char* name;
    std::function<void(const Folder&)> prepare;
    QList<QByteArray> arguments;
    QString stateAfter;
    QString text;  // empty: any text
};

void PrintTo(const ErrorCase& error, std::ostream* out) {
    *out << error.name;
}

class WindowErrorReport : public testing::TestWithParam<ErrorCase> {};

TEST_P(WindowErrorReport, ShowsTheTextAndKeepsTheWindowOpen) {
    const ErrorCase& error = GetParam();
    Folder folder("127.0.5.221\r\n");
    error.prepare(folder);

    QObject scope;
    QString shown;
    When(
        &scope,
        [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
        [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            EXPECT_EQ(box->objectName(), QStringLiteral("ErrorReport"));
            shown = box->text();
            box->accept();
        });

    TForm1 form(folder.Path(), error.arguments, RegionalSettings{});
    QElapsedTimer open;
    When(
        &form,
        [&] {
            if (!form.isVisible() || QApplication::activeModalWidget())
                return false;
            if (!open.isValid())
                open.start();
            return open.elapsed() > 300;  // long past Timer1's time
        },
        [&] {
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_EQ(StateText(form), error.stateAfter);
            form.close();
        });

    EXPECT_EQ(form.Exec(), ExitError);
    if (!error.text.isEmpty()) {
        EXPECT_EQ(shown, error.text);
    }
    // the rest of the handler did not run
    EXPECT_FALSE(folder.Read("Tv.log").contains("Find Scales Completed"));
}

INSTANTIATE_TEST_SUITE_P(
    Window,
    WindowErrorReport,
    testing::Values(
        ErrorCase{"InFormCreate",
                  [](const Folder& folder) { QDir().mkdir(folder.File("Tv.log")); },
                  {},
                  SearchingText(),
                  {}},
        ErrorCase{"InTimer1Timer", [](const Folder&) {}, Arguments({"READ", "8", "not a date"}),
                  QStringLiteral("Анализ файлов..."),
                  JobArgumentsError(Arguments({"READ", "8", "not a date"}), RegionalSettings{})}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// A WRITE file that went between the check before the search and its conversion: a message box
// names it, a long path elided in the middle, and holds the whole path in its details.
TEST(Window, AMissingWriteFileIsAMessageBoxWithTheWholePath) {
    Folder folder("127.0.5.241\r\n");
    const QString path = folder.File("a") + QString(200, u'x') + QStringLiteral(".csv");
    QObject scope;
    bool shown = false;
    When(
        &scope,
        [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
        [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            shown = true;
            EXPECT_EQ(box->objectName(), QStringLiteral("FileMissing"));
            EXPECT_EQ(box->detailedText(), path);
            EXPECT_FALSE(box->text().contains(path));
            EXPECT_TRUE(box->text().contains(QChar(0x2026)));  // the middle left out
            const int start = box->text().indexOf(QChar(0x2026));
            EXPECT_TRUE(path.contains(box->text().mid(start - 10, 10)));
            box->accept();
        });

    TForm1 form(folder.Path(), {QByteArray("WRITE"), QByteArray("1"), path.toUtf8()},
                RegionalSettings{});
    EXPECT_EQ(form.Exec(), ExitError);
    EXPECT_TRUE(shown);
    // the error stays readable in the status bar
    EXPECT_FALSE(Find<QStatusBar>(form, "Status")->currentMessage().isEmpty());
    EXPECT_EQ(form.Run().Errors().size(), 1);
}

// A run with one silent scale and one good: the summary has a line per scale and job, the
// silent one's marked; it stays until the user closes it or its time passes, and not at all
// with SummarySeconds=0.
TEST(Window, AShortfallLeavesASummaryWithTheShortfallsMarked) {
    struct Case {
        const char* name;
        QByteArray seconds;
        bool shown;
        bool closedByUser;
    };
    const Case cases[] = {
        {"ClosedByTheUser", "", true, true},
        {"TimeOut", "SummarySeconds=1", true, false},
        {"None", "SummarySeconds=0", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Scale good(QStringLiteral("127.0.5.%1").arg(150 + 2 * n));
        test::Scale silent(QStringLiteral("127.0.5.%1").arg(151 + 2 * n));
        ++n;
        ASSERT_TRUE(good.Start());
        ASSERT_TRUE(silent.Start({QStringLiteral("--silent-after"), QStringLiteral("0")}));
        Folder folder(
            (good.Address() + QStringLiteral("\r\n") + silent.Address() + QStringLiteral("\r\n"))
                .toLatin1(),
            "Autoload=5\r\n" + c.seconds);
        TForm1 form(folder.Path(), Arguments({"ERASE", "4", "0"}), RegionalSettings{});
        ASSERT_EQ(form.Exec(), ExitIncomplete);
        const QList<ScaleOutcome>& outcomes = form.Run().Jobs().outcomes;
        ASSERT_EQ(outcomes.size(), 2);
        // The last scale fell short: the state line does not say the erase was finished, as it
        // did for the good one, and the status bar keeps what went wrong.
        EXPECT_FALSE(outcomes[0].Shortfall());
        EXPECT_TRUE(outcomes[1].Shortfall());
        const auto* bar = Find<QStatusBar>(form, "Status");
        EXPECT_TRUE(bar->currentMessage().startsWith(outcomes[1].item))
            << bar->currentMessage().toStdString();
        // Shortened to fit, if at all; the whole text is in the tooltip.
        EXPECT_TRUE(bar->toolTip().startsWith(outcomes[1].item));
        EXPECT_LE(bar->currentMessage().size(), bar->toolTip().size());

        auto* summary = Find<QTableWidget>(form, "Summary");
        bool seen = false;
        When(
            &form, [&] { return summary->isVisible(); },
            [&] {
                seen = true;
                EXPECT_TRUE(form.isVisible());
                ASSERT_EQ(summary->rowCount(), 2);
                // The shortfall comes first.
                for (int row = 0; row < 2; ++row) {
                    const bool marked = row == 0;
                    QTableWidgetItem* scale = summary->item(row, 0);
                    EXPECT_EQ(scale->text(), outcomes[1 - row].item);
                    EXPECT_EQ(scale->data(Qt::UserRole).toBool(), marked);
                    EXPECT_EQ(scale->icon().isNull(), !marked);
                    EXPECT_EQ(summary->item(row, 2)->foreground().color() ==
                                  summary->item(1, 2)->foreground().color(),
                              !marked);
                    EXPECT_FALSE(summary->item(row, 2)->text().isEmpty());
                }
                if (c.closedByUser) {
                    auto* buttons = Find<QDialogButtonBox>(form, "Buttons");
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Close), Qt::LeftButton);
                }
            });
        form.ShowSummary();
        EXPECT_EQ(seen, c.shown);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.Run().ExitCode(), ExitIncomplete);  // the wait changes nothing
    }
}

TEST(Window, WaitingHoldsACloseButKeepsEventsRunning) {
    Folder folder("");
    TForm1 form(folder.Path(), {}, RegionalSettings{});
    form.show();
    Find<QTimer>(form, "Timer1")->stop();

    bool closeAsked = false;
    QTimer::singleShot(20, &form, [&] {
        form.close();
        closeAsked = true;
    });
    QElapsedTimer waited;
    waited.start();
    form.WaitUntil([&] { return closeAsked && waited.elapsed() > 60; });

    EXPECT_TRUE(closeAsked);
    EXPECT_TRUE(form.isVisible());
}

struct BarCase {
    qint64 total;
    qint64 complete;
    double shown;  // the fraction of the bar that is filled
};

TEST(Window, BarShowsAnyTotalAsAFraction) {
    const BarCase cases[] = {
        {0, 0, 0.0},
        {0, 10, 0.0},
        {100, 50, 0.5},
        {100, 150, 1.0},
        {100, -5, 0.0},
        {5'000'000'000LL, 1'250'000'000LL, 0.25},
        {qint64(1) << 62, qint64(3) << 60, 0.75},
    };
    Folder folder("");
    TForm1 form(folder.Path(), {}, RegionalSettings{});
    auto* control = Find<QProgressBar>(form, "Bar");
    for (const BarCase& c : cases) {
        form.Bar().SetTotalParts(c.total);
        form.Bar().SetPartsComplete(c.complete);
        EXPECT_EQ(form.Bar().PartsComplete(), c.complete);
        ASSERT_GT(control->maximum(), control->minimum()) << c.total;  // never the busy indicator
        EXPECT_DOUBLE_EQ(double(control->value() - control->minimum()) /
                             (control->maximum() - control->minimum()),
                         c.shown)
            << c.total << " " << c.complete;
    }

    form.Bar().SetVisible(false);
    EXPECT_EQ(Find<QWidget>(form, "Panel")->geometry().top(), 25);
    form.Bar().SetVisible(true);
    EXPECT_EQ(Find<QWidget>(form, "Panel")->geometry().top(), 41);
}

// How far a job has got has a line of its own under the bar, while a job tells it.
TEST(Window, ProgressHasALineUnderTheBarWhileAJobTellsIt) {
    Folder folder("");
    TForm1 form(folder.Path(), {}, RegionalSettings{});
    auto* line = Find<QLabel>(form, "Progress");
    auto* panel = Find<QWidget>(form, "Panel");
    EXPECT_TRUE(line->isHidden());

    TransferProgress progress;
    progress.scale = 2;
    progress.scaleCount = 5;
    progress.item = QStringLiteral("127.0.0.9 (KAV)");
    progress.kind = 8;
    progress.bytes = 4 * 1024 * 1024;
    progress.percent = 45;
    form.ShowProgress(progress);
    EXPECT_FALSE(line->isHidden());
    EXPECT_EQ(line->geometry().top(), 41);
    EXPECT_EQ(panel->geometry().top(), 41 + TForm1::ProgressHeight);
    EXPECT_TRUE(line->toolTip().contains(progress.item));

    form.ShowProgress(TransferProgress{});
    EXPECT_TRUE(line->isHidden());
    EXPECT_EQ(panel->geometry().top(), 41);
}

}  // namespace
}  // namespace tarvonix

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // never a real display, whatever the environment says
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // where the simulator is, unless the environment says
    if (!qEnvironmentVariableIsSet("TARVONIX_BIN_DIR"))
        qputenv("TARVONIX_BIN_DIR", TARVONIX_BIN_DIR);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
