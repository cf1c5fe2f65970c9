/*
 * Writes timestamped hex lines to a file and does nothing while no file is open, so callers need
 * not ask whether a log was wanted.
 */
#include "tools/sim/RequestLog.h"

#include <QDateTime>

namespace tarvonix {

bool RequestLog::Open(const QString& path) {
    // Succeeds with the file left closed, which is the state Write tests.
    if (path.isEmpty())
        return true;
    file_.setFileName(path);
    return file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void RequestLog::Write(const QString& link, QByteArrayView request, const char* note) {
    if (!file_.isOpen())
        return;
    QByteArray line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1();
    line += ' ' + link.toLatin1() + ' ' + request.toByteArray().toHex(' ').toUpper();
    if (note)
        line += QByteArray(" ") + note;
    line += '\n';
    file_.write(line);
    file_.flush();
}

}  // namespace tarvonix
