#include "app/frontends/Console.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/run/ProgramRun.h"
#include "app/system/StopSignals.h"
#include "app/system/System.h"
#include "data/RunError.h"

namespace tarvonix {
namespace {

void PrintLine(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// A progress line on standard error, only where someone watches it.
class ConsoleBar : public ProgressBar {
public:
    ConsoleBar() : tty_(System::IsTerminal(stderr)) {}

    void SetVisible(bool visible) override { visible_ = visible; }
    void SetTotalParts(qint64 total) override {
        total_ = total;
        Draw();
    }
    void SetPartsComplete(qint64 complete) override {
        complete_ = complete;
        Draw();
    }
    qint64 PartsComplete() const override { return complete_; }
    void Clear() {
        if (tty_ && drawn_)
            std::fputs("\r\033[K", stderr);
        drawn_ = false;
    }

private:
    void Draw() {
        if (!tty_ || total_ <= 0)
            return;
        const int percent = int(std::min<qint64>(100, complete_ * 100 / total_));
        if (percent == lastPercent_ && drawn_)
            return;
        lastPercent_ = percent;
        char line[64];
        const int filled = percent * 30 / 100;
        std::snprintf(line, sizeof line, "\r[%-30.*s] %3d%%", filled,
                      "##############################", percent);
        std::fputs(line, stderr);
        std::fflush(stderr);
        drawn_ = true;
    }

    bool tty_;
    bool visible_ = false;
    bool drawn_ = false;
    int lastPercent_ = -1;
    qint64 total_ = 0;
    qint64 complete_ = 0;
};

class ConsoleView : public RunView {
public:
    explicit ConsoleView(std::FILE* output) : output_(output) {}

    void ShowMessage(const QString& text) override {
        bar_.Clear();
        PrintLine(output_, text);
    }
    void Pause(int milliseconds) override { QThread::msleep(ulong(milliseconds)); }
    void ProcessEvents() override { QCoreApplication::processEvents(); }
    ProgressBar& Bar() override { return bar_; }

    void ShowSmall() override {}
    void ListScales(const QStringList& items) override {
        for (qsizetype i = 0; i < items.size(); ++i)
            PrintLine(output_, QStringLiteral("  %1. %2").arg(i + 1).arg(items[i]));
    }
    // The question itself is asked on the terminal (AskForScales): numbers to type, no button.
    void ShowScaleList(const QStringList&, const QList<bool>& ticks) override { ticks_ = ticks; }
    void ShowFileMissing(const QString& path) override {
        bar_.Clear();
        PrintLine(
            stderr,
            QCoreApplication::translate("Console", "The file \"%1\" does not exist.").arg(path));
    }
    QList<bool> Ticks() const override { return ticks_; }
    void ShowNoScalesFound() override {
        for (const char* line : PossibleCauses)
            PrintLine(output_, QCoreApplication::translate("Run", line));
    }
    bool StopRequested() const override { return StopSignals::Received() != 0; }
    void ShowScalesServed(const QString& state,
                          int done,
                          int total,
                          const ScaleOutcome* finished) override {
        bar_.Clear();
        if (finished)
            PrintLine(output_, finished->Text());
        else if (done == 0)
            PrintLine(output_, QStringLiteral("%1: %2").arg(state).arg(total));
    }
    void WaitUntil(const std::function<bool()>& done) override {
        while (!done())
            QThread::msleep(5);
    }
    void Terminate() override {}

    void SetTicks(const QList<bool>& ticks) { ticks_ = ticks; }

private:
    std::FILE* output_;
    ConsoleBar bar_;
    QList<bool> ticks_;
};

// Asks on the terminal which scales to serve: their numbers, separated by blanks or commas. An
// answer that names anything but listed scales is asked again, since serving a scale nobody
// chose may erase it. Nothing (an empty answer, "q" or the end of input) when the user cancels.
// A line of `stream`, its break included; false at the end of input, or when a read fails.
bool ReadLine(std::FILE* stream, std::string& line) {
    line.clear();
    char piece[256];
    while (std::fgets(piece, sizeof piece, stream)) {
        line += piece;
        if (line.back() == '\n')
            return true;
    }
    return !line.empty() && !std::ferror(stream);
}

std::optional<QList<bool>> AskForScales(qsizetype count, std::FILE* output) {
    std::string answer;
    for (;;) {
        std::fputs(
            QCoreApplication::translate(
                "Console", "Scales to serve (numbers separated by blanks; Enter or q cancels): ")
                .toUtf8()
                .constData(),
            output);
        std::fflush(output);
        // A stop signal cancels the question like the end of input.
        if (!StopSignals::WaitForInput(fileno(stdin)) || !ReadLine(stdin, answer))
            return std::nullopt;
        static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
        const QStringList words =
            QString::fromLocal8Bit(answer).split(separators, Qt::SkipEmptyParts);
        if (words.isEmpty() ||
            (words.size() == 1 && words[0].compare(QLatin1String("q"), Qt::CaseInsensitive) == 0))
            return std::nullopt;
        QList<bool> chosen(count, false);
        QString wrong;
        for (const QString& word : words) {
            bool ok = false;
            const int n = word.toInt(&ok);
            if (ok && n >= 1 && n <= count)
                chosen[n - 1] = true;
            else if (wrong.isEmpty())
                wrong = word;
        }
        if (wrong.isEmpty())
            return chosen;
        PrintLine(output,
                  QCoreApplication::translate(
                      "Console", "\"%1\" is not in the list: answer with numbers from 1 to %2.")
                      .arg(wrong)
                      .arg(count));
    }
}

}  // namespace

int RunConsole(const QString& appDir,
               const QList<QByteArray>& jobArguments,
               const RegionalSettings& settings,
               const std::function<void(ProgramRun&)>& prepare,
               const std::function<void(const ProgramRun&, int)>& finished,
               std::FILE* output) {
    ConsoleView view(output);
    ProgramRun run(appDir, jobArguments, view, settings);
    if (prepare)
        prepare(run);
    auto handle = [&](auto&& handler) {
        QString error;
        try {
            handler();
            return true;
        } catch (const RunError& e) {
            error = e.DetailedText();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        PrintLine(stderr, error);
        run.NoteError(error);
        return false;
    };

    if (handle([&] { run.Start(); }) && handle([&] { run.FindScales(); })) {
        if (run.WaitingForChoice()) {
            if (System::IsTerminal(stdin)) {
                if (const auto chosen = AskForScales(run.Scales().size(), output)) {
                    view.SetTicks(*chosen);
                    handle([&] { run.ServeTicked(); });
                } else {
                    PrintLine(stderr, QCoreApplication::translate(
                                          "Console", "No scale chosen: nothing was done."));
                    run.Close();
                }
            } else {
                PrintLine(stderr, QCoreApplication::translate(
                                      "Console",
                                      "More scales were found than Autoload allows, and no one "
                                      "is here to choose: for an unattended run start it with "
                                      "--all to serve every scale found, or set [Global] "
                                      "Autoload in \"Tarvonix.ini\" to at least %1.")
                                      .arg(run.Scales().size()));
                run.Close();
            }
        } else if (run.NoScalesFound()) {
            handle([&] { run.ServeTicked(); });
        }
    }
    if (const int signal = StopSignals::Received()) {
        run.NoteStopped(QLatin1String(StopSignals::Name(signal)));
        const Wording stopped =
            Translated("Console", "Stopped By %1").arg(QLatin1String(StopSignals::Name(signal)));
        PrintLine(stderr, stopped.Shown());
        handle([&] { run.WriteLog(stopped.Logged()); });
    }
    for (const ScaleOutcome& outcome : run.Jobs().outcomes) {
        PrintLine(output, outcome.Text());
        // What to do next, under the line it belongs to.
        if (const Wording advice = outcome.Advice(); !advice.isEmpty())
            PrintLine(output, QStringLiteral("  ") + advice.Shown());
    }
    const int exitCode = run.ExitCode();
    if (finished)
        finished(run, exitCode);
    return exitCode;
}

}  // namespace tarvonix
