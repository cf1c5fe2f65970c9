/*
 * Runs the program in a window that is also the view its ProgramRun calls back into. The
 * constructor builds the widgets, creates the run and starts it; the first show starts a timer
 * that finds the scales, and the OK button serves the ticked ones. Handle wraps these steps,
 * counting their depth and reporting exceptions, and AfterHandler then decides whether the run is
 * over. A close that comes during a step is held or turned into a stop request. Finish ends the
 * loop in Exec, after which ShowSummary can list what fell short in the same window.
 */
#include "app/frontends/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <functional>

#include "app/run/ProgramRun.h"
#include "app/run/ProgressText.h"
#include "app/run/RunSummary.h"
#include "data/RunError.h"

namespace tarvonix {

namespace {

const QColor Navy(0x00, 0x00, 0x80);
// Marks what fell short in three places: the status bar, the rows of the summary and the state
// line above them.
const QColor ShortfallColor(0xB0, 0x00, 0x00);
// How wide a path may be in a message box's text before its middle is left out.
constexpr int ShownPathWidth = 360;

// An empty scale name drops the part before the dash, so the text starts with the job.
QString StatusText(const SummaryLine& line) {
    return line.scale.isEmpty()
               ? line.job + QStringLiteral(": ") + line.result
               : line.scale + QStringLiteral(" — ") + line.job + QStringLiteral(": ") + line.result;
}

// A family that may be missing here: fontconfig then gives its sans-serif default.
QFont SansFont(const QString& family, int pixelSize, bool bold = false) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    // Pixels, like the row heights that Arrange hands out, so that the text does not outgrow its
    // row under another font scaling.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

}  // namespace

// Shows `text` with the path inside it shortened, and the whole path in the details. `text` must
// contain `path` letter for letter, because the shortening is a plain replacement.
void ShowFileMessage(QWidget* parent,
                     const QString& title,
                     const QString& text,
                     const QString& path,
                     const QString& objectName) {
    // The box starts without a text because its own font is needed to measure the path first.
    QMessageBox box(QMessageBox::Critical, title, QString(), QMessageBox::Ok, parent);
    box.setObjectName(objectName);
    const QString shown =
        QFontMetrics(box.font()).elidedText(path, Qt::ElideMiddle, ShownPathWidth);
    box.setText(QString(text).replace(path, shown));
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.setDetailedText(path);
    box.exec();
}

// `Bar` as the conversions and jobs see it. QProgressBar counts in int, so a total beyond that
// is shown in coarser steps; a total of 0 shows an empty bar, not Qt's busy indicator.
class WindowBar : public ProgressBar {
public:
    // `rearrange` is called when the bar comes or goes, since the rows below it move. `control`
    // must outlive this object: the form's members are destroyed before QWidget deletes its
    // children, so bar_ goes first.
    WindowBar(QProgressBar& control, std::function<void()> rearrange)
        : control_(control), rearrange_(std::move(rearrange)) {
        Show();
    }

    void SetVisible(bool visible) override {
        // Equal values of isHidden() and `visible` mean that a change is due. isVisible() would
        // not do here, as it is false for a child of a window not yet shown.
        if (control_.isHidden() != visible)
            return;
        control_.setVisible(visible);
        rearrange_();
    }
    void SetTotalParts(qint64 total) override {
        total_ = total;
        Show();
    }
    void SetPartsComplete(qint64 complete) override {
        complete_ = complete;
        Show();
    }
    qint64 PartsComplete() const override { return complete_; }

private:
    // Halves the total until it fits an int and scales the value by the same shift. A total of
    // 6,000,000,000 needs a shift of 2 and becomes 1,500,000,000; 3,000,000,000 complete becomes
    // 750,000,000, still half.
    void Show() {
        int shift = 0;
        while ((total_ >> shift) > INT_MAX)
            ++shift;
        const int maximum = total_ > 0 ? int(total_ >> shift) : 1;
        const qint64 value = total_ > 0 ? (complete_ >> shift) : 0;
        // The range goes before the value, because QProgressBar ignores a value outside its
        // current range.
        if (control_.maximum() != maximum || control_.minimum() != 0)
            control_.setRange(0, maximum);
        // Parts beyond the total show as a full bar; without the clamp the control would ignore
        // them and stay where it was.
        control_.setValue(int(std::clamp<qint64>(value, 0, maximum)));
    }

    QProgressBar& control_;
    std::function<void()> rearrange_;
    qint64 total_ = 0;
    qint64 complete_ = 0;
};

TForm1::TForm1(const QString& appDir,
               const QList<QByteArray>& jobArguments,
               const RegionalSettings& settings)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                  Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                  Qt::MSWindowsFixedSizeDialogHint) {
    // The window ends the run itself, with the run's exit code; a message box closing while the
    // window is still hidden must not end it.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QCoreApplication::translate("TForm1", "Загрузка данных"));
    setFont(SansFont(QStringLiteral("MS Sans Serif"), 11));

    // From the first frame on, the state line says what the run does first.
    State = new QLabel(SearchingText(), this);
    State->setObjectName(QStringLiteral("State"));
    State->setAlignment(Qt::AlignCenter);
    State->setFont(SansFont(QStringLiteral("Arial"), 13, true));
    QPalette statePalette = State->palette();
    statePalette.setColor(QPalette::WindowText, Navy);
    State->setPalette(statePalette);

    BarControl = new QProgressBar(this);
    BarControl->setObjectName(QStringLiteral("Bar"));
    BarControl->setTextVisible(false);

    Progress = new QLabel(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setAlignment(Qt::AlignCenter);
    Progress->hide();

    Status = new QStatusBar(this);
    Status->setObjectName(QStringLiteral("Status"));
    // The window has a fixed size, so a grip would have nothing to do.
    Status->setSizeGripEnabled(false);
    QPalette statusPalette = Status->palette();
    statusPalette.setColor(QPalette::WindowText, ShortfallColor);
    Status->setPalette(statusPalette);

    Panel = new QWidget(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    auto* panelLayout = new QVBoxLayout(Panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);

    ScalesList = new QListWidget(Panel);
    ScalesList->setObjectName(QStringLiteral("ScalesList"));
    ScalesList->setFrameShape(QFrame::NoFrame);
    ScalesList->setSortingEnabled(false);
    ScalesList->setUniformItemSizes(true);
    // The filter lets the space bar toggle the current scale, which the list does not do for items
    // that are not user-checkable.
    ScalesList->installEventFilter(this);
    // Items are not user-checkable, so the view's own toggle on the box does not add to this one.
    connect(ScalesList, &QListWidget::itemClicked, this, &TForm1::Toggle);

    Info = new QPlainTextEdit(Panel);
    Info->setObjectName(QStringLiteral("Info"));
    QStringList infoLines;
    for (const char* line : PossibleCauses)
        infoLines << QCoreApplication::translate("Run", line);
    Info->setPlainText(infoLines.join(QLatin1Char('\n')));
    Info->setReadOnly(true);
    Info->setEnabled(false);
    Info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette infoPalette = Info->palette();
    const QPalette tipPalette = QToolTip::palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        infoPalette.setColor(group, QPalette::Base, tipPalette.color(QPalette::ToolTipBase));
        // disabled, yet the causes must stay readable
        infoPalette.setColor(group, QPalette::Text, tipPalette.color(QPalette::ToolTipText));
    }
    Info->setPalette(infoPalette);
    Info->hide();

    OkButton = new QPushButton(QStringLiteral("OK"), Panel);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setFlat(true);
    OkButton->setFixedHeight(OkButtonHeight);
    connect(OkButton, &QPushButton::clicked, this, &TForm1::OkButtonClick);

    // The three columns match the header labels here and the three texts of a row in FillSummary.
    Summary = new QTableWidget(0, 3, Panel);
    Summary->setObjectName(QStringLiteral("Summary"));
    Summary->setHorizontalHeaderLabels({QCoreApplication::translate("TForm1", "Весы"),
                                        QCoreApplication::translate("TForm1", "Задание"),
                                        QCoreApplication::translate("TForm1", "Итог")});
    Summary->verticalHeader()->hide();
    // The result column takes the width the other two leave, so its final width, and with it the
    // height of wrapped rows, is known only after layout.
    Summary->horizontalHeader()->setStretchLastSection(true);
    Summary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Summary->setSelectionBehavior(QAbstractItemView::SelectRows);
    Summary->setWordWrap(true);
    Summary->hide();

    // Closes the look at the scales of a run without jobs, and the summary.
    Buttons = new QDialogButtonBox(QDialogButtonBox::Close, Panel);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    Buttons->setContentsMargins(4, 4, 4, 4);
    // The Close button has the reject role. It leads to close() and so to closeEvent, the same way
    // as the close button in the title bar.
    connect(Buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    Buttons->hide();

    // The three contents share one place: ShowPanel leaves one of them visible, and that one gets
    // the space above the button.
    panelLayout->addWidget(ScalesList, 1);
    panelLayout->addWidget(Info, 1);
    panelLayout->addWidget(Summary, 1);
    panelLayout->addWidget(OkButton);
    panelLayout->addWidget(Buttons);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer fires once for the start in showEvent, so the search is not begun again by itself.
    Timer1->setSingleShot(true);
    Timer1->setInterval(Timer1Interval);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    // Made before the run, because Bar() dereferences it as soon as the run asks for the bar.
    bar_ = std::make_unique<WindowBar>(*BarControl, [this] { Arrange(); });
    Panel->hide();
    SetHeight(SmallHeight);

    // The run gets this window as its view and may call it from Start on, so the widgets are in
    // place by now. Start runs inside the constructor, before the window is shown.
    run_ = std::make_unique<ProgramRun>(appDir, jobArguments, *this, settings);
    FormCreate();
}

// Defaulted here, where WindowBar and ProgramRun are complete types, as the unique_ptr members
// need in order to delete them.
TForm1::~TForm1() = default;

// Shows the window in the middle of the primary screen, waits until Finish ends the loop and
// returns the run's exit code. A run that already ended in the constructor shows no window here.
int TForm1::Exec() {
    if (!finished_) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        show();
    }
    // Asked again because an exit() called before exec() has no effect: a loop entered after
    // Finish would not be ended by it.
    if (!finished_)
        loop_.exec();
    return run_->ExitCode();
}

// A failed Start is remembered so that showEvent does not go on to the search. Unless the run has
// ended, the window still appears, with the error in its status bar.
void TForm1::FormCreate() {
    formCreateFailed_ = !Handle(&ProgramRun::Start);
    AfterHandler();
}

void TForm1::Timer1Timer() {
    // Error boxes and pauses run event loops of their own, so a timeout can arrive inside another
    // handler; the search must not start there.
    if (handlerDepth_ > 0 || finished_)
        return;
    Handle(&ProgramRun::FindScales);
    AfterHandler();
}

void TForm1::OkButtonClick() {
    // a second click that arrives while the first one's jobs let events run
    if (handlerDepth_ > 0 || finished_)
        return;
    Handle(&ProgramRun::ServeTicked);
    AfterHandler();
}

// The result of Handle is not looked at: the window finishes even when Close throws, after the
// error has been reported.
void TForm1::FormClose() {
    Handle(&ProgramRun::Close);
    Finish();
}

// Runs one step of the run and returns whether it ended without an exception. While handlerDepth_
// is above 0, the timer and the OK button do nothing and closeEvent holds a close back instead of
// ending the run.
bool TForm1::Handle(void (ProgramRun::*handler)()) {
    ++handlerDepth_;
    // Assumed until the call returns, so each of the catch blocks has only to fill in the texts.
    bool failed = true;
    QString error;
    QString detailed;
    try {
        ((*run_).*handler)();
        failed = false;
    } catch (const RunError& e) {
        // Two texts: the short one is for the message box and the status bar, the detailed one for
        // the run's own record.
        error = e.text();
        detailed = e.DetailedText();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
        detailed = error;
    }
    // Still inside the handler while the report is up: a close meanwhile waits for it.
    if (failed) {
        // Noted before the box opens, so the run knows of the error while the user is still
        // reading it.
        run_->NoteError(detailed);
        ReportError(error);
    }
    --handlerDepth_;
    return !failed;
}

// The status bar gets the text before the box opens and keeps it after the box is closed.
void TForm1::ReportError(const QString& text) {
    KeepLastError(text);
    QMessageBox box(QMessageBox::Critical, windowTitle(), text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("ErrorReport"));
    box.exec();
}

// Follows a handler and decides what comes next; inside a nested handler it leaves that to the
// outer one. A run that has ended goes straight to Finish, without another Close.
void TForm1::AfterHandler() {
    if (handlerDepth_ > 0 || finished_)
        return;
    if (terminateRequested_ || run_->Terminated())
        Finish();
    else if (closePending_ || stopRequested_)
        FormClose();  // the user asked to close while the handler ran, and it ended without ending
                      // the run
}

// A close held during the discovery wait becomes a stop request once the wait is over. Before
// the jobs began it cancels them (nothing served); once they run, they stop after the current
// scale.
void TForm1::TakeCloseAsStop() {
    // During a wait nothing is done yet; WaitUntil calls this again when its wait is over.
    if (!closePending_ || waiting_ || run_->Terminated())
        return;
    // The wish to close moves to stopRequested_, which AfterHandler reads as well, so the window
    // still closes once the handler returns.
    closePending_ = false;
    stopRequested_ = true;
    run_->NoteStopped();
}

// Ends the window's part of the run. With finished_ set, later timeouts and OK clicks are ignored,
// and so is a close unless the summary is up.
void TForm1::Finish() {
    finished_ = true;
    Timer1->stop();
    // A summary follows in this very window: it does not go away and come back meanwhile.
    if (!SummaryFollows())
        hide();
    // Has no effect when Finish is reached from the constructor, where the loop is not running
    // yet; Exec checks finished_ for that case.
    loop_.exit(run_->ExitCode());
}

// Finish and ShowSummary both rely on this answer: on true, Finish leaves the window open for
// ShowSummary to fill. It takes an incomplete or failed run, a display time above 0 and at least
// one line to show.
bool TForm1::SummaryFollows() const {
    const int code = run_->ExitCode();
    return (code == ExitIncomplete || code == ExitError) && run_->SummarySeconds() > 0 &&
           !SummaryLines(*run_).isEmpty();
}

// Needs a run that Finish has ended; otherwise it only hides the window. It blocks in its own
// event loop until the countdown runs out or the user closes the window.
void TForm1::ShowSummary() {
    if (!finished_ || !SummaryFollows()) {
        hide();
        return;
    }
    const int code = run_->ExitCode();
    const QList<SummaryLine> lines = SummaryLines(*run_);
    QPalette palette = State->palette();
    palette.setColor(QPalette::WindowText, ShortfallColor);
    State->setPalette(palette);
    State->setText(code == ExitError
                       ? QCoreApplication::translate("TForm1", "Работа прервана ошибкой")
                       : QCoreApplication::translate("TForm1", "Задания выполнены не полностью"));
    BarControl->hide();
    Progress->hide();
    FillSummary(lines);
    OkButton->hide();
    ScalesList->hide();
    Info->hide();
    Summary->show();
    Buttons->show();
    Panel->show();
    SetSize(SummaryWidth, SummaryHeight);
    // The window is not up yet when the run ended in the constructor, so it is placed and shown
    // here.
    if (!isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        show();
    }
    // Rows fit their wrapped reasons only once the last column has its final width.
    Panel->layout()->activate();
    Summary->resizeRowsToContents();

    QPushButton* close = Buttons->button(QDialogButtonBox::Close);
    int remaining = run_->SummarySeconds();
    const auto showRemaining = [&] {
        close->setText(QCoreApplication::translate("TForm1", "Закрыть (%1)").arg(remaining));
    };
    showRemaining();
    close->setFocus();
    QEventLoop summary;
    QTimer countdown;
    countdown.setInterval(1000);
    // With 30 seconds the button starts at 30 and shows 1 after 29 ticks; the next tick ends the
    // loop, so 0 is never shown. The lambda refers to locals, which exec() below keeps alive while
    // the timer runs.
    connect(&countdown, &QTimer::timeout, &summary, [&] {
        if (--remaining <= 0)
            summary.quit();
        else
            showRemaining();
    });
    countdown.start();
    // Lets closeEvent end this loop. It is cleared right after exec() because it points to a
    // local.
    summaryLoop_ = &summary;
    summary.exec();
    summaryLoop_ = nullptr;
    hide();
}

void TForm1::FillSummary(const QList<SummaryLine>& lines) {
    Summary->setRowCount(int(lines.size()));
    const QIcon mark = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (int row = 0; row < lines.size(); ++row) {
        const SummaryLine& line = lines[row];
        // What to do next goes under what happened, in the same cell, which wraps.
        const QString texts[] = {
            line.scale, line.job,
            line.advice.isEmpty() ? line.result : line.result + QStringLiteral("\n") + line.advice};
        for (int column = 0; column < 3; ++column) {
            auto* cell = new QTableWidgetItem(texts[column]);
            cell->setToolTip(texts[column]);
            // Keeps the shortfall as data in the cell, apart from its colour and font.
            cell->setData(Qt::UserRole, line.shortfall);
            if (line.shortfall) {
                cell->setForeground(ShortfallColor);
                QFont bold = Summary->font();
                bold.setBold(true);
                cell->setFont(bold);
                if (column == 0)
                    cell->setIcon(mark);
            }
            // The table takes ownership of the cell.
            Summary->setItem(row, column, cell);
        }
    }
    // Done after filling, because the widths come from the texts in the cells; the last column
    // stretches over the rest.
    Summary->resizeColumnToContents(0);
    Summary->resizeColumnToContents(1);
}

// Keeps the whole text, since the status bar shows a shortened one that has to be cut again from
// the original when the width changes.
void TForm1::KeepLastError(const QString& text) {
    lastError_ = text;
    Status->setToolTip(text);
    ShowLastError();
}

void TForm1::ShowLastError() {
    if (lastError_.isEmpty())
        return;
    // The ends of such a text name the scale and the reason: the middle gives way first.
    const int room =
        std::max(0, Status->contentsRect().width() - 2 * Status->fontMetrics().averageCharWidth());
    // Two average characters stay free as a margin: a width of 300 with characters of 6 leaves 288
    // pixels for the text.
    Status->showMessage(Status->fontMetrics().elidedText(lastError_, Qt::ElideMiddle, room));
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window can be shown more than once, by ShowSummary for example, but the search starts
    // with the first show only, and not after a failed Start.
    if (!timerStarted_ && !formCreateFailed_) {
        timerStarted_ = true;
        Timer1->start();
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The window goes away through Finish, with the run's exit code, never by the close itself.
    event->ignore();
    // Asked before finished_, which is already true while the summary is up: a close then ends the
    // summary's loop.
    if (summaryLoop_) {
        summaryLoop_->quit();
        return;
    }
    if (finished_)
        return;
    // The run is in the middle of a step. The close is held and, unless a wait is on, becomes a
    // stop request at once.
    if (handlerDepth_ > 0 || waiting_) {
        closePending_ = true;
        TakeCloseAsStop();
        return;
    }
    FormClose();
}

// A new width moves the rows and changes how much of the last error fits, as when the window grows
// for the summary.
void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
    ShowLastError();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ScalesList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space && ScalesList->currentItem()) {
        Toggle(ScalesList->currentItem());
        // The list must not see the key as well, so it ends here.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The handlers run in the window's own thread, so the new text is painted only if events are
// processed here. That can also deliver a click or a close in the middle of the run.
void TForm1::ShowMessage(const QString& text) {
    State->setText(text);
    ProcessEvents();
}

// Waits in an event loop, so the window keeps painting and can take a close. At 0 or less it
// handles the events already waiting and returns.
void TForm1::Pause(int milliseconds) {
    if (milliseconds > 0) {
        QEventLoop pause;
        QTimer::singleShot(milliseconds, Qt::PreciseTimer, &pause, &QEventLoop::quit);
        pause.exec();
    } else {
        QCoreApplication::processEvents();
    }
    TakeCloseAsStop();
}

void TForm1::ProcessEvents() {
    QCoreApplication::processEvents();
    TakeCloseAsStop();
}

ProgressBar& TForm1::Bar() {
    return *bar_;
}

void TForm1::ShowProgress(const TransferProgress& progress) {
    const QString text = ProgressText(progress);
    // The elided text keeps the ends: the scale at the start, how far at the end.
    const int room = std::max(0, width() - 2 * Progress->fontMetrics().averageCharWidth());
    Progress->setText(Progress->fontMetrics().elidedText(text, Qt::ElideMiddle, room));
    Progress->setToolTip(text);
    // True when a hidden line gets a text or a shown line loses it. Only then do the rows below
    // have to move.
    if (Progress->isHidden() != text.isEmpty()) {
        Progress->setVisible(!text.isEmpty());
        Arrange();
    }
}

void TForm1::ShowSmall() {
    Panel->hide();
    SetHeight(SmallHeight);
}

// Row i stands for scale i. Ticks() reads the rows back in the same order, which is why sorting is
// off for this list.
void TForm1::ShowScaleList(const QStringList& items, const QList<bool>& ticks) {
    ScalesList->clear();
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto* item = new QListWidgetItem(items[i], ScalesList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // A scale without a tick of its own starts unticked: with five items and three ticks, the
        // last two are unticked.
        item->setCheckState(i < ticks.size() && ticks[i] ? Qt::Checked : Qt::Unchecked);
        item->setSizeHint(QSize(0, ItemHeight));
    }
    ShowPanel(ScalesList, OkButton);
    ShowMessage(QCoreApplication::translate("Run", "Выберите весы и нажмите кнопку \"OK\""));
}

void TForm1::ShowScalesFound(const QStringList& items) {
    ScalesList->clear();
    for (const QString& text : items) {
        // no check box: there is nothing to choose
        auto* item = new QListWidgetItem(text, ScalesList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setSizeHint(QSize(0, ItemHeight));
    }
    ShowPanel(ScalesList, Buttons);
}

void TForm1::ShowFileMissing(const QString& path) {
    const QString text = QCoreApplication::translate("TForm1", "Файл \"%1\" не найден").arg(path);
    // The status bar gets the sentence with the full path, while the box shortens it.
    KeepLastError(text);
    ShowFileMessage(this, windowTitle(), text, path, QStringLiteral("FileMissing"));
}

void TForm1::ShowShortfall(const ScaleOutcome& outcome) {
    KeepLastError(StatusText(SummaryLineOf(outcome)));
}

void TForm1::ShowScalesServed(const QString& state,
                              int done,
                              int total,
                              const ScaleOutcome* finished) {
    RunView::ShowScalesServed(state, done, total, finished);
    // A shortfall also goes to the status bar, where the latest one replaces the one before it.
    if (finished && finished->Shortfall())
        ShowShortfall(*finished);
}

QList<bool> TForm1::Ticks() const {
    QList<bool> ticks;
    for (int row = 0; row < ScalesList->count(); ++row)
        ticks << (ScalesList->item(row)->checkState() == Qt::Checked);
    return ticks;
}

// The possible causes take the place of the list, but the OK button stays, and a click on it goes
// on to ServeTicked as it does with a list.
void TForm1::ShowNoScalesFound() {
    QPalette palette = State->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    State->setPalette(palette);
    ShowPanel(Info, OkButton);
}

// Asks `done` about every 5 milliseconds and keeps the window painted in between. Clicks and keys
// are left queued until later, but a close request can still arrive, and waiting_ makes closeEvent
// hold it.
void TForm1::WaitUntil(const std::function<bool()>& done) {
    waiting_ = true;
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(5);
    }
    // Cleared first, because TakeCloseAsStop does nothing while it is set.
    waiting_ = false;
    TakeCloseAsStop();
}

void TForm1::SetHeight(int height) {
    SetSize(ClientWidth, height);
}

void TForm1::SetSize(int width, int height) {
    setFixedSize(width, height);
    // Called directly because a resize event does not come when the size stays the same, and comes
    // late for a hidden window.
    Arrange();
}

// Shows one content widget and one button and hides the others, so a caller need not know what was
// up before.
void TForm1::ShowPanel(QWidget* content, QWidget* button) {
    ScalesList->setVisible(content == ScalesList);
    Info->setVisible(content == Info);
    Summary->setVisible(content == Summary);
    OkButton->setVisible(button == OkButton);
    Buttons->setVisible(button == Buttons);
    Panel->show();
    SetHeight(LargeHeight);
}

// State and Bar docked at the top, Status at the bottom, Panel filling what lies between.
void TForm1::Arrange() {
    const int w = width();
    State->setGeometry(0, 0, w, StateHeight);
    // `top` moves down past the rows that are shown, so the panel gains the height of a hidden bar
    // or progress line.
    int top = StateHeight;
    if (!BarControl->isHidden()) {
        BarControl->setGeometry(0, top, w, BarHeight);
        top += BarHeight;
    }
    if (!Progress->isHidden()) {
        Progress->setGeometry(0, top, w, ProgressHeight);
        top += ProgressHeight;
    }
    const int bottom = height() - StatusHeight;
    Status->setGeometry(0, bottom, w, StatusHeight);
    // In the small window there may be no room between the rows and the status bar; the height
    // then stops at 0 instead of going negative.
    Panel->setGeometry(0, top, w, std::max(0, bottom - top));
}

void TForm1::Toggle(QListWidgetItem* item) {
    // the list of a run without jobs has no check boxes to toggle
    if (!item->data(Qt::CheckStateRole).isValid())
        return;
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

}  // namespace tarvonix
