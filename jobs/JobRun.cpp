#include "jobs/JobRun.h"

#include <QHash>
#include <algorithm>

namespace tarvonix {
namespace {

// The states that are told by a word alone.
QString StatusWord(FileOutcome::Status status) {
    using Status = FileOutcome::Status;
    static const QHash<Status, QString> words{
        {Status::Absent, QStringLiteral("absent")},
        {Status::Skipped, QStringLiteral("skipped")},
        {Status::Erased, QStringLiteral("erased")},
        {Status::Unanswered, QStringLiteral("unanswered")},
        {Status::Kept, QStringLiteral("kept")},
        {Status::Refused, QStringLiteral("refused by the scale")},
        {Status::NotAttempted, QStringLiteral("not attempted")},
    };
    return words.value(status);
}

}  // namespace

QString ScaleEntry::Host() const {
    const qsizetype blank = address.indexOf(u' ');
    return blank < 0 ? address : address.left(blank);
}

int ScaleEntry::PortNumber() const {
    const QChar digit = address.size() > 3 ? address[3] : QChar();
    return digit >= u'1' && digit <= u'9' ? digit.unicode() - u'0' : 0;
}

FileOutcome FileOutcome::LinkEnded(int kind) {
    FileOutcome file(kind, Status::NotAttempted);
    file.reason = LinkEndedReason;
    return file;
}

QString FileOutcome::Text() const {
    QString state;
    switch (status) {
        case Status::Received:
            state = QStringLiteral("received %1 bytes").arg(bytes);
            break;
        case Status::Incomplete:
            state = blockCount < 0
                        ? QStringLiteral("incomplete: %1 blocks, %2 bytes").arg(blocks).arg(bytes)
                        : QStringLiteral("incomplete: %1 of %2 blocks, %3 bytes")
                              .arg(blocks)
                              .arg(blockCount)
                              .arg(bytes);
            if (!reason.isEmpty())
                state += QStringLiteral(" (") + reason + u')';
            break;
        case Status::Sent:
            state = QStringLiteral("sent %1 bytes").arg(bytes);
            break;
        case Status::Failed:
            return QStringLiteral("file %1 failed: %2").arg(kind).arg(error);
        case Status::Absent:
        case Status::Skipped:
        case Status::Erased:
        case Status::Unanswered:
        case Status::Refused:
            state = StatusWord(status);
            break;
        case Status::Kept:
        case Status::NotAttempted:
            state =
                StatusWord(status) + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
            break;
    }
    QString text = QStringLiteral("file %1 %2").arg(kind).arg(state);
    if (unsoundReplies > 0)
        text += QStringLiteral(", %1 replies failed their CRC").arg(unsoundReplies);
    if (!error.isEmpty())
        text += QStringLiteral(", not saved: ") + error;
    return text;
}

bool ScaleOutcome::Shortfall() const {
    return !reached || uploadVerdict > 0 ||
           std::any_of(files.cbegin(), files.cend(),
                       [](const FileOutcome& file) { return file.Shortfall(); });
}

QString ScaleOutcome::Text() const {
    static const char* const jobNames[] = {"upload", "download", "erase"};
    QString line = item + QStringLiteral(": ") + QString::fromLatin1(jobNames[int(job)]) + u' ';
    if (!reached)
        return line + QStringLiteral("not reached") +
               (error.isEmpty() ? QString() : QStringLiteral(": ") + error);
    QStringList parts;
    for (const FileOutcome& file : files)
        parts << file.Text();
    return line + (parts.isEmpty() ? QStringLiteral("done") : parts.join(QStringLiteral(", ")));
}

}  // namespace tarvonix
