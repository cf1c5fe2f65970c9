#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tarvonix {

// `--log FILE`: one line per request received, "yyyy-MM-dd hh:mm:ss.zzz LINK HEX[ NOTE]".
// Emptied at start; every line is flushed at once, so a test can read it while we run.
class RequestLog {
public:
    // A log that writes nothing when `path` is empty.
    bool Open(const QString& path);
    void Write(const QString& link, QByteArrayView request, const char* note = nullptr);

private:
    QFile file_;
};

}  // namespace tarvonix
