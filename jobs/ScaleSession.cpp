/*
 * Serves scales for a job: opens a TCP or serial link, sends the opening command, hands the
 * connection to the caller's work function, then closes the link and shows the closing message.
 * ServeTickedScales walks the list and creates one ScaleOutcome per scale it starts; ServeScale,
 * ConnectScale and the work fill it in by reference. The connection owns its link but only refers
 * to the scale entry and the pace, so both must outlive it. With run.parallel above 1 the walk is
 * left to ServeAtOnce.
 */
#include "jobs/ScaleSession.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <algorithm>

#include "jobs/ServeAtOnce.h"
#include "link/SerialLink.h"
#include "link/SerialPort.h"
#include "link/TcpLink.h"
#include "protocol/ScaleCommands.h"
#include "protocol/ScaleExchange.h"

namespace tarvonix {
namespace {

// The scale's link, or nothing with the reason in `why`.
std::unique_ptr<ScaleLink> OpenLink(const JobRun& run, const ScaleEntry& scale, Wording& why) {
    if (!scale.IsSerial()) {
        auto tcp = std::make_unique<TcpLink>();
        if (tcp->Connect(scale.Host(), run.scalePort, ConnectTimeoutMs))
            return tcp;
        why = tcp->ConnectError();
        return nullptr;
    }
    // An address whose fourth character is no port digit names no port that could open.
    const int port = scale.PortNumber();
    if (port == 0) {
        why = Translated("Outcome", "\"%1\" names no serial port COM1 to COM9").arg(scale.item);
        return nullptr;
    }
    // This branch gives the link a port object of its own, while the code below goes through the
    // shared PortNumber and OpenPort.
    if (run.ownSerialPort) {
        auto own = std::make_unique<SeparatePort>();
        if (!own->Open(port)) {
            why = own->OpenError();
            return nullptr;
        }
        return std::make_unique<SerialLink>(std::move(own));
    }
    // OpenPort is not told which port to open, so PortNumber has to be set before the call.
    PortNumber = port;
    const bool opened = OpenPort(PortQueueSize, PortQueueSize, PortBaudRate);
    // `why` is assigned before the result is looked at, so callers must judge success by the
    // returned pointer and not by `why`.
    why = PortOpenError();
    if (!opened)
        return nullptr;
    return std::make_unique<SerialLink>();
}

// A scale that never answered anything was not reached: it is told as "no reply" with the time
// it had (or as a connection it closed unanswered), not as a link that ended. An erase that got
// no answer keeps its own outcome in sight, since the scale may have carried it out.
void NoteSilentScale(ScaleOutcome& outcome, const ScaleConnection& connection) {
    for (const FileOutcome& file : outcome.files) {
        if (file.status == FileOutcome::Status::Unanswered)
            return;
    }
    outcome.reached = false;
    if (connection.openSilence == FileOutcome::Cause::Connection) {
        outcome.cause = FileOutcome::Cause::Connection;
        outcome.error = Translated("Outcome", "the scale closed the connection without answering");
    } else {
        outcome.cause = FileOutcome::Cause::NoReply;
        outcome.error = SilentScaleReason(connection.pace.openReplyMs);
    }
    // Only files marked LinkEnded take over the scale's reason; a file with any other cause keeps
    // what the work recorded.
    for (FileOutcome& file : outcome.files) {
        if (file.cause == FileOutcome::Cause::LinkEnded) {
            file.cause = outcome.cause;
            file.reason = outcome.error;
        }
    }
}

}  // namespace

Wording SilentScaleReason(int waitMs) {
    // Whole seconds by integer division: 2000 gives "2 s", and a wait under 1000 would read "0 s".
    return Translated("Outcome", "the scale did not answer within %1 s").arg(waitMs / 1000);
}

const LinkPace& PaceOf(const ScaleEntry& scale) {
    return scale.IsSerial() ? SerialPace : NetworkPace;
}

QString JobState(ScaleOutcome::Job job) {
    switch (job) {
        case ScaleOutcome::Job::Upload:
            return QCoreApplication::translate("Jobs", "Выгрузка данных в весы");
        case ScaleOutcome::Job::Download:
            return QCoreApplication::translate("Jobs", "Получение данных от весов");
        case ScaleOutcome::Job::Erase:
            return QCoreApplication::translate("Jobs", "Стирание файлов в весах");
    }
    return {};
}

void ShowJobStart(JobRun& run, ScaleOutcome::Job job, const ScaleConnection& connection) {
    Show(run, JobState(job) + QStringLiteral(": ") + connection.scale.item,
         connection.pace.stepPause);
}

void Show(JobRun& run, const QString& text, int pauseMs) {
    run.view.ShowMessage(text);
    run.view.Pause(pauseMs);
}

QByteArray Exchange(JobRun& run,
                    ScaleLink& link,
                    quint8 command,
                    qsizetype parameterCount,
                    FileOutcome::Cause* silence) {
    SendFrame(link, command, parameterCount);
    run.view.ProcessEvents();
    QByteArray reply = ReadReply(link);
    if (reply.isEmpty()) {
        if (silence)
            *silence = SilenceCause(link);
        link.EndExchange();
    }
    return reply;
}

FileOutcome::Cause SilenceCause(const ScaleLink& link) {
    return link.IsBroken() ? FileOutcome::Cause::Connection : FileOutcome::Cause::NoReply;
}

std::optional<ScaleConnection> ConnectScale(JobRun& run, const ScaleEntry& scale, Wording& why) {
    const LinkPace& pace = PaceOf(scale);
    Show(run, QCoreApplication::translate("Jobs", "Подключение к весам: ") + scale.item,
         pace.connectPause);
    std::unique_ptr<ScaleLink> link = OpenLink(run, scale, why);
    if (!link) {
        Show(run, QCoreApplication::translate("Jobs", "Ошибка подключения к весам: ") + scale.item,
             ConnectFailedPause);
        return std::nullopt;
    }
    FileOutcome::Cause openSilence = FileOutcome::Cause::None;
    // The reply itself is dropped and silence is no failure here: the work still runs, and
    // ServeScale judges afterwards whether the scale ever answered.
    Exchange(run, *link, CommandOpen, 0, &openSilence);
    // The index stays -1 until ServeScale copies it from the outcome.
    return ScaleConnection{scale, pace, std::move(link), -1, openSilence};
}

void ServeScale(JobRun& run,
                const ScaleEntry& scale,
                const ScaleWork& work,
                ScaleOutcome& outcome) {
    std::optional<ScaleConnection> connection = ConnectScale(run, scale, outcome.error);
    if (!connection) {
        outcome.cause =
            scale.IsSerial() ? FileOutcome::Cause::Port : FileOutcome::Cause::Connection;
        return;
    }
    connection->index = outcome.scaleIndex;
    // Set before the work runs, and taken back by NoteSilentScale if the link never got an answer.
    outcome.reached = true;
    const ClosingMessage closing = work(run, *connection, outcome);
    if (!connection->link->Answered())
        NoteSilentScale(outcome, *connection);
    // Closed before the closing message, so that its pause does not keep the link open.
    connection->link->Close();
    if (!closing.text.isEmpty())
        Show(run, closing.text, closing.pauseMs);
}

void ServeTickedScales(JobRun& run, ScaleOutcome::Job job, const ScaleWork& work) {
    if (run.parallel > 1) {
        ServeAtOnce(run, job, work);
        return;
    }
    // Covers every way out below, including a stop and an exception; the parallel branch has
    // returned before this guard exists.
    const auto over = qScopeGuard([&] { run.progress.EndJob(); });
    // Only ticked scales count: with the first and third of three ticked, progress shows 1 of 2
    // and 2 of 2, while their outcomes carry indexes 0 and 2.
    const int count = int(std::count_if(run.scales.cbegin(), run.scales.cend(),
                                        [](const ScaleEntry& scale) { return scale.ticked; }));
    int number = 0;
    for (qsizetype index = 0; index < run.scales.size(); ++index) {
        const ScaleEntry& scale = run.scales[index];
        // A stop takes effect here only between scales, and those not yet started get no outcome.
        if (run.view.StopRequested())
            return;
        if (!scale.ticked)
            continue;
        run.progress.StartScale(++number, count, scale.item);
        // Must be declared before the guard that refers to it: locals are destroyed in reverse
        // order, so the outcome is still alive when it is appended.
        ScaleOutcome outcome = ScaleOutcome::Unserved(job, scale.item, int(index));
        // Recorded also when the work ends with an error, so the run can tell what came of it.
        const auto record = qScopeGuard([&] { run.outcomes << outcome; });
        ServeScale(run, scale, work, outcome);
        // The shortfall is shown before the outcome joins run.outcomes, which happens as this pass
        // of the loop ends.
        if (outcome.Shortfall())
            run.view.ShowShortfall(outcome);
    }
}

}  // namespace tarvonix
