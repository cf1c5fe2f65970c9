#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "data/IniFile.h"
#include "data/ProgressBar.h"
#include "jobs/JobRun.h"
#include "link/SerialPort.h"
#include "support/Scale.h"

namespace tarvonix::test {

// Collects what a job shows, with no real pauses.
class RecordingView : public JobView {
public:
    void ShowMessage(const QString& text) override { steps << Step{text, -1}; }
    void Pause(int milliseconds) override {
        if (!steps.isEmpty() && steps.last().pause < 0)
            steps.last().pause = milliseconds;
        else
            steps << Step{QString(), milliseconds};
    }
    void ProcessEvents() override {}
    ProgressBar& Bar() override { return bar; }
    void ShowProgress(const TransferProgress& report) override { progress << report; }
    bool StopRequested() const override { return stop; }
    // Scales served at once do not wait out their pauses here.
    void PauseWorker(int) const override {}

    struct Step {
        QString message;
        int pause;
        bool operator==(const Step&) const = default;
    };
    QList<Step> steps;
    QList<TransferProgress> progress;
    CountingBar bar;
    bool stop = false;
};

inline std::ostream& operator<<(std::ostream& out, const RecordingView::Step& step) {
    return out << '(' << step.message.toStdString() << ", " << step.pause << ')';
}

// The payload bytes of a request frame given in hex (command code first).
inline QByteArray Payload(const QString& frameHex) {
    const QByteArray bytes = QByteArray::fromHex(frameHex.toLatin1());
    return bytes.mid(5, bytes.size() - 7);
}

}  // namespace tarvonix::test
