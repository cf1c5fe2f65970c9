#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

#include "app/run/RunView.h"
#include "data/RegionalSettings.h"

class QDialogButtonBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QTimer;

namespace tarvonix {

class ProgramRun;
class WindowBar;
struct SummaryLine;

// A message box about one file: `text` names it by `path`, which is elided in the middle to fit,
// and the whole path is in the box's details, where it can be selected and copied.
void ShowFileMessage(QWidget* parent,
                     const QString& title,
                     const QString& text,
                     const QString& path,
                     const QString& objectName);

// The main window: a line of state text and a progress bar, and, while a choice is needed, the
// list of scales with OK or the possible causes when none was found. Its event handlers drive a
// ProgramRun; an error raised in one of them ends that handler and is reported here, and the
// window then stays open until the user closes it.
class TForm1 : public QWidget, public RunView {
public:
    static constexpr int ClientWidth = 457;
    static constexpr int SmallHeight = 100;
    static constexpr int LargeHeight = 300;
    static constexpr int StateHeight = 25;
    static constexpr int BarHeight = 16;
    static constexpr int ProgressHeight = 17;
    static constexpr int StatusHeight = 19;
    static constexpr int OkButtonHeight = 25;
    static constexpr int ItemHeight = 17;
    static constexpr int Timer1Interval = 100;
    // The summary of a run that fell short needs room for its reasons.
    static constexpr int SummaryWidth = 640;
    static constexpr int SummaryHeight = 360;

    // Builds the controls and runs `FormCreate` before the window is shown.
    TForm1(const QString& appDir,
           const QList<QByteArray>& jobArguments,
           const RegionalSettings& settings);
    ~TForm1() override;

    // Shows the window and runs its event loop until the run is over; returns the exit code.
    int Exec();
    // After Exec, once the caller has written what it writes at the end: when the run fell
    // short (exit code 1 or 2), a line per scale and job with the shortfalls marked stays until
    // the user closes it or [Global] SummarySeconds pass. Then the window goes.
    void ShowSummary();

    ProgramRun& Run() { return *run_; }

    void ShowMessage(const QString& text) override;
    void Pause(int milliseconds) override;
    void ProcessEvents() override;
    ProgressBar& Bar() override;
    void ShowProgress(const TransferProgress& progress) override;
    bool StopRequested() const override { return stopRequested_; }

    void ShowSmall() override;
    void ShowScaleList(const QStringList& items, const QList<bool>& ticks) override;
    QList<bool> Ticks() const override;
    void ShowNoScalesFound() override;
    void ShowScalesFound(const QStringList& items) override;
    void ShowFileMissing(const QString& path) override;
    void ShowShortfall(const ScaleOutcome& outcome) override;
    void ShowScalesServed(const QString& state,
                          int done,
                          int total,
                          const ScaleOutcome* finished) override;
    void WaitUntil(const std::function<bool()>& done) override;
    void Terminate() override { terminateRequested_ = true; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void Timer1Timer();
    void OkButtonClick();
    void FormClose();

    // Runs one handler of the run: the general error report catches what it raises.
    bool Handle(void (ProgramRun::*handler)());
    void ReportError(const QString& text);
    void AfterHandler();
    void TakeCloseAsStop();
    void Finish();
    bool SummaryFollows() const;
    // Keeps the text in the status bar while the state line moves on: shortened in the middle
    // where the bar is too narrow, the whole text in its tooltip.
    void KeepLastError(const QString& text);
    void ShowLastError();
    void FillSummary(const QList<SummaryLine>& lines);

    void SetHeight(int height);
    void SetSize(int width, int height);
    // Shows `content` in the panel, with `button` (OkButton or Buttons) under it.
    void ShowPanel(QWidget* content, QWidget* button);
    void Arrange();
    static void Toggle(QListWidgetItem* item);

    QLabel* State;
    QProgressBar* BarControl;
    // Which scale, which file and how far, under the bar while a job tells it.
    QLabel* Progress;
    QStatusBar* Status;
    QWidget* Panel;
    QPushButton* OkButton;
    QListWidget* ScalesList;
    QPlainTextEdit* Info;
    QTableWidget* Summary;
    QDialogButtonBox* Buttons;
    QString lastError_;
    QTimer* Timer1;

    std::unique_ptr<WindowBar> bar_;
    std::unique_ptr<ProgramRun> run_;
    QEventLoop loop_;
    QEventLoop* summaryLoop_ = nullptr;

    int handlerDepth_ = 0;
    bool waiting_ = false;
    bool formCreateFailed_ = false;
    bool timerStarted_ = false;
    bool closePending_ = false;
    bool stopRequested_ = false;
    bool terminateRequested_ = false;
    bool finished_ = false;
};

}  // namespace tarvonix
