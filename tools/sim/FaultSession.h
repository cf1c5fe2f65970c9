#pragma once

#include <QByteArray>

#include <random>

namespace tarvonix {

// The faults asked for on the command line. A count of -1 means the fault is off.
struct FaultOptions {
    int silentAfter = -1;
    int dropAfter = -1;
    int garbageAfter = -1;
    int misnumberAfter = -1;
    int otherFileAfter = -1;
    int streamAfter = -1;
    int badCrcAfter = -1;
    quint32 seed = 0;
    int delayMs = 0;
    bool split = false;
    int splitGapMs = 50;
};

// What a link does with one request.
struct FaultDecision {
    QByteArray reply;         // empty: send nothing
    bool closeAfter = false;  // end the connection once the reply is out
    bool stream = false;      // instead of a reply, bytes without end until the link ends
};

// Counts the requests of one exchange and applies the faults to their replies. An exchange
// starts with the link (a TCP connection, or the serial line) and again with every command
// 128, so a serial line that serves several runs misbehaves the same way in each.
class FaultSession {
public:
    explicit FaultSession(const FaultOptions& options);

    // Whether the link is to be closed as soon as it is made (--drop-after 0).
    bool DropsAtOnce() const { return options_.dropAfter == 0; }
    FaultDecision Apply(QByteArrayView request, QByteArray reply);

private:
    void Restart();

    FaultOptions options_;
    int requests_ = 0;
    bool dropped_ = false;
    std::mt19937 random_;
};

}  // namespace tarvonix
