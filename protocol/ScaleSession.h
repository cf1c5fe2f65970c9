#pragma once

#include <QByteArray>
#include <QString>

#include "protocol/JobRun.h"

namespace tarvonix {

class ScaleLink;
class TcpLink;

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
};
inline constexpr LinkPace NetworkPace{100, 100, 1, 2000, 0, true};
inline constexpr LinkPace SerialPace{1000, 1000, 4, 4000, 1, false};

inline constexpr int ConnectFailedPause = 1000;

// A serial scale's item begins with "C": "COM3 (KAV)".
bool IsSerialItem(const QString& itemText);
// The port a serial item names by its fourth character ("COM3 (KAV)" names 3); 0 when that is
// no digit 1 to 9.
int PortNumberOfItem(const QString& itemText);

void Show(JobRun& run, const QString& text, int pauseMs);

// Connects to a network scale and opens the exchange with command 128, showing each step. False
// when it could not be reached; the failure has been shown.
// `why` is set to the reason when it could not be reached.
bool ConnectNetworkScale(JobRun& run, const QString& itemText, TcpLink& tcp, QString& why);
// The same for a serial scale: its port is the item's fourth character.
bool OpenSerialScale(JobRun& run, const QString& itemText, QString& why);

// Sends the request in RequestBuffer, lets pending events run and reads one reply. A reply that
// does not come ends the exchange where the link can (ScaleLink::EndExchange).
QByteArray Exchange(JobRun& run, ScaleLink& link, quint8 command, qsizetype parameterCount);

// Runs `serve` for every ticked scale in list order, until the user asks to stop.
template <typename Serve>
void ForEachTickedScale(JobRun& run, Serve serve) {
    for (qsizetype i = 0; i < run.ScaleAddresses.size(); ++i) {
        if (run.view.StopRequested())
            return;
        if (i < run.Ticked.size() && run.Ticked[i] && i < run.ItemTexts.size())
            serve(run.ItemTexts[i]);
    }
}

}  // namespace tarvonix
