#pragma once

#include "tools/sim/SimLink.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <memory>

namespace tarvonix {

// The scale's serial line: a pseudo-terminal whose other side is reached through a symbolic
// link, so that a test can map a COM name to it. The line never ends; --drop-after makes the
// scale keep quiet until the next exchange instead.
class PtyLink : public SimLink {
public:
    PtyLink(SimulatedScale& scale,
            const FaultOptions& faults,
            RequestLog& log,
            QObject* parent = nullptr);
    ~PtyLink() override;

    // Opens the pseudo-terminal in raw mode and makes `linkPath` point at its other side.
    // `baud` 0 writes and takes bytes at once; otherwise both ways are paced at 10 bits per
    // byte, as a real line carries them.
    bool Open(const QString& linkPath, int baud, QString& error);

protected:
    void WriteBytes(const QByteArray& bytes) override;
    bool CanClose() const override { return false; }
    void CloseLink() override {}
    qint64 PendingBytes() const override { return output_.size(); }

private:
    void ReadAvailable();
    void WriteDue();
    // Hands the scale what the line has carried of the bytes read so far.
    void TakeDue();

    int master_ = -1;
    // Our own hold on the other side, so that the line keeps its settings and the master does
    // not report a hang-up each time the program closes the port.
    int slave_ = -1;
    QByteArray linkPath_;
    QByteArray slavePath_;
    int baud_ = 0;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QByteArray output_;
    QElapsedTimer burstClock_;
    qint64 burstSent_ = 0;
    QTimer paceTimer_;
    // The program writes a frame to the pseudo-terminal at once; the scale takes it at the pace.
    QByteArray input_;
    QElapsedTimer inputClock_;
    qint64 inputTaken_ = 0;
    QTimer inputTimer_;
};

}  // namespace tarvonix
