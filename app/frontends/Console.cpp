#include "app/frontends/Console.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "app/run/ProgramRun.h"
#include "app/run/ProgressText.h"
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

// The line of how far the run has got, rewritten in place and only where someone watches it: on
// standard output when it is a terminal and the state lines go there, naming the scale, the file
// and how far it has got once a job tells it (ShowProgress), the bar until then; otherwise the bar
// alone on standard error when that is a terminal. Never under --quiet.
class ConsoleBar : public ProgressBar {
public:
    ConsoleBar(std::FILE* output, bool quiet) {
        if (quiet)
            return;
        if (output == stdout && System::IsTerminal(stdout)) {
            stream_ = stdout;
            detailed_ = true;
        } else if (System::IsTerminal(stderr)) {
            stream_ = stderr;
        }
    }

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
    // The job's own words take the place of the bar; they come a few times a second at most.
    void SetDetail(const QString& text) {
        if (!detailed_)
            return;
        detail_ = text;
        if (detail_.isEmpty()) {
            Clear();
            return;
        }
        // A line that wraps cannot be rewritten in place: its middle gives way.
        if (detail_.size() > MaxColumns)
            detail_ = detail_.left(MaxColumns / 2 - 1) + QStringLiteral("…") +
                      detail_.right(MaxColumns - MaxColumns / 2);
        Redraw();
    }
    // After a state line: the line of how far the job has got stays under it.
    void Redraw() {
        if (!detail_.isEmpty())
            WriteLine(detail_.toUtf8());
    }
    void Clear() {
        if (stream_ && drawn_)
            std::fputs("\r\033[K", stream_);
        drawn_ = false;
    }

private:
    static constexpr qsizetype MaxColumns = 79;

    void Draw() {
        if (!stream_ || total_ <= 0 || !detail_.isEmpty())
            return;
        const int percent = int(std::min<qint64>(100, complete_ * 100 / total_));
        if (percent == lastPercent_ && drawn_)
            return;
        lastPercent_ = percent;
        char line[64];
        const int filled = percent * 30 / 100;
        std::snprintf(line, sizeof line, "[%-30.*s] %3d%%", filled,
                      "##############################", percent);
        WriteLine(line);
    }
    void WriteLine(const QByteArray& text) {
        std::fputs("\r", stream_);
        std::fputs(text.constData(), stream_);
        std::fputs("\033[K", stream_);
        std::fflush(stream_);
        drawn_ = true;
    }

    std::FILE* stream_ = nullptr;
    bool detailed_ = false;
    QString detail_;
    bool visible_ = false;
    bool drawn_ = false;
    int lastPercent_ = -1;
    qint64 total_ = 0;
    qint64 complete_ = 0;
};

class ConsoleView : public RunView {
public:
    ConsoleView(std::FILE* output, bool quiet)
        : output_(output), quiet_(quiet), bar_(output, quiet) {}

    void ShowMessage(const QString& text) override {
        if (quiet_)
            return;
        bar_.Clear();
        PrintLine(output_, text);
        bar_.Redraw();
    }
    void Pause(int milliseconds) override { QThread::msleep(ulong(milliseconds)); }
    void ProcessEvents() override { QCoreApplication::processEvents(); }
    ProgressBar& Bar() override { return bar_; }
    void ShowProgress(const TransferProgress& progress) override {
        bar_.SetDetail(ProgressText(progress));
    }

    void ShowSmall() override {}
    void ListScales(const QStringList& items) override {
        items_ = items;
        if (!quiet_)
            PrintScales();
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
    // A shortfall: on standard error, the state line too when it was not shown.
    void ShowNoScalesFound() override {
        if (quiet_)
            PrintLine(stderr, QCoreApplication::translate("Run", "Ни одни весы не найдены"));
        for (const char* line : PossibleCauses)
            PrintLine(stderr, QCoreApplication::translate("Run", line));
    }
    bool StopRequested() const override { return StopSignals::Received() != 0; }
    void ShowScalesServed(const QString& state,
                          int done,
                          int total,
                          const ScaleOutcome* finished) override {
        if (quiet_)
            return;
        bar_.Clear();
        // A shortfall is told once, with its advice, in the list on standard error at the end.
        if (finished && !finished->Shortfall())
            PrintLine(output_, finished->Text());
        else if (!finished && done == 0)
            PrintLine(output_, QStringLiteral("%1: %2").arg(state).arg(total));
    }
    void WaitUntil(const std::function<bool()>& done) override {
        while (!done())
            QThread::msleep(5);
    }
    void Terminate() override {}

    void SetTicks(const QList<bool>& ticks) { ticks_ = ticks; }
    // The scales found, numbered as the question takes them.
    void PrintScales() const {
        for (qsizetype i = 0; i < items_.size(); ++i)
            PrintLine(output_, QStringLiteral("  %1. %2").arg(i + 1).arg(items_[i]));
    }
    // A scale's outcome once the run is over: what fell short, and what to do next under it, on
    // standard error; the rest on `output` unless quiet.
    void PrintOutcome(const ScaleOutcome& outcome) {
        bar_.Clear();
        if (outcome.Shortfall()) {
            PrintLine(stderr, outcome.Text());
            if (const Wording advice = outcome.Advice(); !advice.isEmpty())
                PrintLine(stderr, QStringLiteral("  ") + advice.Shown());
        } else if (!quiet_) {
            PrintLine(output_, outcome.Text());
        }
    }

private:
    std::FILE* output_;
    bool quiet_;
    ConsoleBar bar_;
    QList<bool> ticks_;
    QStringList items_;
};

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

// Asks on the terminal which scales to serve until the answer names listed scales only. Nothing
// when the user cancels.
std::optional<QList<bool>> AskForScales(qsizetype count, std::FILE* output) {
    std::string answer;
    for (;;) {
        std::fputs(QCoreApplication::translate("Console",
                                               "Scales to serve (numbers, ranges such as 1-3, or "
                                               "all; Enter or q cancels): ")
                       .toUtf8()
                       .constData(),
                   output);
        std::fflush(output);
        // A stop signal cancels the question like the end of input.
        if (!StopSignals::WaitForInput(fileno(stdin)) || !ReadLine(stdin, answer))
            return std::nullopt;
        const ScaleChoice choice = ReadScaleChoice(
            System::ConsoleText(QByteArray(answer.data(), qsizetype(answer.size()))), count);
        if (choice.kind == ScaleChoice::Kind::Chosen)
            return choice.chosen;
        if (choice.kind == ScaleChoice::Kind::Cancelled)
            return std::nullopt;
        PrintLine(output, choice.RefusalText(count));
    }
}

// A whole number of ASCII digits; one too large for any list is as good as any other unlisted.
std::optional<qint64> ScaleNumber(QStringView text) {
    if (text.isEmpty())
        return std::nullopt;
    qint64 n = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = std::min<qint64>(n * 10 + (c.unicode() - u'0'), std::numeric_limits<int>::max());
    }
    return n;
}

bool MeansAll(const QString& word) {
    for (const QString& all :
         {QStringLiteral("all"), QStringLiteral("все"), QStringLiteral("всё")}) {
        if (word.compare(all, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

}  // namespace

ScaleChoice ReadScaleChoice(const QString& answer, qsizetype count) {
    ScaleChoice choice;
    // "1 - 3" is as much one range as "1-3", with an en dash too.
    static const QRegularExpression dash(QStringLiteral("\\s*[-\\x{2013}]\\s*"));
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList words =
        QString(answer).replace(dash, QStringLiteral("-")).split(separators, Qt::SkipEmptyParts);
    if (words.isEmpty() ||
        (words.size() == 1 && words[0].compare(QLatin1String("q"), Qt::CaseInsensitive) == 0))
        return choice;
    QList<bool> chosen(count, false);
    for (const QString& word : words) {
        if (MeansAll(word)) {
            chosen.fill(true);
            continue;
        }
        const qsizetype at = word.indexOf(u'-');
        const std::optional<qint64> first =
            ScaleNumber(at < 0 ? QStringView(word) : QStringView(word).left(at));
        const std::optional<qint64> last =
            at < 0 ? first : ScaleNumber(QStringView(word).mid(at + 1));
        ScaleChoice::Refusal refusal = ScaleChoice::Refusal::None;
        if (!first || !last)
            refusal = ScaleChoice::Refusal::NoNumber;
        else if (*first > *last)
            refusal = ScaleChoice::Refusal::Backwards;
        else if (*first < 1 || *last > count)
            refusal = ScaleChoice::Refusal::NotListed;
        if (refusal != ScaleChoice::Refusal::None) {
            choice.kind = ScaleChoice::Kind::Refused;
            choice.refusal = refusal;
            choice.word = word;
            return choice;
        }
        for (qint64 n = *first; n <= *last; ++n)
            chosen[n - 1] = true;
    }
    choice.kind = ScaleChoice::Kind::Chosen;
    choice.chosen = chosen;
    return choice;
}

QString ScaleChoice::RefusalText(qsizetype count) const {
    switch (refusal) {
        case Refusal::NoNumber:
            return QCoreApplication::translate(
                       "Console",
                       "\"%1\" is no scale number: answer with numbers from 1 "
                       "to %2, ranges such as 1-3, or all.")
                .arg(word)
                .arg(count);
        case Refusal::NotListed:
            return QCoreApplication::translate(
                       "Console",
                       "\"%1\" is not in the list: the scales are numbered from 1 to %2.")
                .arg(word)
                .arg(count);
        case Refusal::Backwards:
            return QCoreApplication::translate(
                       "Console",
                       "\"%1\" runs backwards: a range goes from the smaller number to the larger, "
                       "such as 1-3.")
                .arg(word);
        case Refusal::None:
            break;
    }
    return {};
}

int RunConsole(const QString& appDir,
               const QList<QByteArray>& jobArguments,
               const RegionalSettings& settings,
               const std::function<void(ProgramRun&)>& prepare,
               const std::function<void(const ProgramRun&, int)>& finished,
               std::FILE* output,
               bool quiet) {
    ConsoleView view(output, quiet);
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
                // Someone is there to answer, and needs the list to.
                if (quiet)
                    view.PrintScales();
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
    for (const ScaleOutcome& outcome : run.Jobs().outcomes)
        view.PrintOutcome(outcome);
    const int exitCode = run.ExitCode();
    if (finished)
        finished(run, exitCode);
    return exitCode;
}

}  // namespace tarvonix
