#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "jobs/JobRun.h"
#include "link/ScaleLink.h"

namespace tarvonix {

// What differs between serving a network scale and a serial one; the algorithms are the same.
struct LinkPace {
    int connectPause;    // after "Подключение к весам: "
    int stepPause;       // after the message that starts the job's work
    int productSends;    // sends of a products frame that got no usable reply
    int receiveWaitMs;   // wait for each block of a file read out of the scale
    int initialVerdict;  // an upload verdict with no products file sent
    // Whether a frame of "text.dat" that got no reply at all fails the upload. Over TCP the
    // connection has then ended; a serial line's reads are not judged.
    bool textsNeedReply;
    // How long a scale has to answer the opening command: one reply wait over TCP, one read of
    // the serial line.
    int openReplyMs;
};
inline constexpr LinkPace NetworkPace{100, 100, 1, 2000, 0, true, 2000};
inline constexpr LinkPace SerialPace{1000, 1000, 4, 4000, 1, false, 1000};

inline constexpr int ConnectFailedPause = 1000;

const LinkPace& PaceOf(const ScaleEntry& scale);
// Why a scale that never answered was not reached: "the scale did not answer within 2 s".
Wording SilentScaleReason(int waitMs);

// One scale reached for one job: the link to it, opened with command 128, and its pace.
struct ScaleConnection {
    const ScaleEntry& scale;
    const LinkPace& pace;
    std::unique_ptr<ScaleLink> link;
    int index = -1;  // the scale's place in the list
    // Why the opening command got no reply (NoReply, or Connection when the scale closed the
    // connection); None when it got one.
    FileOutcome::Cause openSilence = FileOutcome::Cause::None;
};

// Shows "Подключение к весам: ", opens the scale's link and the exchange with command 128. On
// failure shows "Ошибка подключения к весам: ", sets `why` to the reason and returns nothing.
std::optional<ScaleConnection> ConnectScale(JobRun& run, const ScaleEntry& scale, Wording& why);

// The message a job's work on one scale ends with, shown once its link is closed; none when
// `text` is empty.
struct ClosingMessage {
    QString text;
    int pauseMs = 0;
};

using ScaleWork = std::function<ClosingMessage(JobRun&, ScaleConnection&, ScaleOutcome&)>;
// Serves every ticked scale in list order until a stop is asked for, up to `run.parallel` at
// once (ServeAtOnce): each is served by ServeScale. Every scale's outcome is recorded in list
// order, also one not reached and one whose work ended with an error.
void ServeTickedScales(JobRun& run, ScaleOutcome::Job job, const ScaleWork& work);
// One scale: connects, runs `work`, closes the link and shows the message `work` returned.
void ServeScale(JobRun& run, const ScaleEntry& scale, const ScaleWork& work, ScaleOutcome& outcome);

void Show(JobRun& run, const QString& text, int pauseMs);
// The state text of a job's work: "Выгрузка данных в весы", "Получение данных от весов",
// "Стирание файлов в весах"; followed by ": " and the item while one scale is served, by the
// count while several are.
QString JobState(ScaleOutcome::Job job);
// Shows the job's state for the connected scale, with the pace's pause.
void ShowJobStart(JobRun& run, ScaleOutcome::Job job, const ScaleConnection& connection);

// Sends the request in RequestBuffer, lets pending events run and reads one reply. A reply that
// does not come ends the exchange where the link can (ScaleLink::EndExchange), and `silence`, when
// given, says why it did not come (SilenceCause).
QByteArray Exchange(JobRun& run,
                    ScaleLink& link,
                    quint8 command,
                    qsizetype parameterCount,
                    FileOutcome::Cause* silence = nullptr);
// Why a reply did not come, asked before the exchange is ended: Connection when the link had
// already broken (the scale closed the connection), NoReply when the wait ran out.
FileOutcome::Cause SilenceCause(const ScaleLink& link);

}  // namespace tarvonix
