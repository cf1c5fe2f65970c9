/*
 * Turns what a job recorded for one scale into a line of text and a yes-or-no shortfall. The
 * scale's line joins its files' texts, and its shortfall looks at theirs once its own fields show
 * none. Outcomes are only read here, never changed.
 */
#include "protocol/JobRun.h"

#include <algorithm>

namespace tarvonix {

QString FileOutcome::Text() const {
    QString state;
    switch (status) {
        case Status::Received:
            state = QStringLiteral("received %1 bytes").arg(bytes);
            break;
        case Status::Incomplete:
            // A negative count means the total is unknown, so the text gives only what arrived.
            state = blockCount < 0
                        ? QStringLiteral("incomplete: %1 blocks, %2 bytes").arg(blocks).arg(bytes)
                        : QStringLiteral("incomplete: %1 of %2 blocks, %3 bytes")
                              .arg(blocks)
                              .arg(blockCount)
                              .arg(bytes);
            break;
        case Status::Absent:
            state = QStringLiteral("absent");
            break;
        case Status::Skipped:
            state = QStringLiteral("skipped");
            break;
        case Status::Erased:
            state = QStringLiteral("erased");
            break;
        case Status::Unanswered:
            state = QStringLiteral("unanswered");
            break;
        case Status::Kept:
            state = QStringLiteral("kept: not read completely");
            break;
        case Status::Sent:
            state = QStringLiteral("sent %1 bytes").arg(bytes);
            break;
        case Status::Failed:
            // Here the error is the reason for the failure; returning now keeps it from being
            // added below as a failed save.
            return QStringLiteral("file %1 failed: %2").arg(kind).arg(error);
    }
    QString text = QStringLiteral("file %1 %2").arg(kind).arg(state);
    if (!error.isEmpty())
        text += QStringLiteral(", not saved: ") + error;
    return text;
}

bool ScaleOutcome::Shortfall() const {
    // A verdict of -1 adds no shortfall by itself, only one above 0 does.
    return !reached || uploadVerdict > 0 ||
           std::any_of(files.cbegin(), files.cend(),
                       [](const FileOutcome& file) { return file.Shortfall(); });
}

QString ScaleOutcome::Text() const {
    // Indexed by the Job value, so the names must stay in the enum's order.
    static const char* const jobNames[] = {"upload", "download", "erase"};
    QString line = item + QStringLiteral(": ") + QString::fromLatin1(jobNames[int(job)]) + u' ';
    if (!reached)
        return line + QStringLiteral("not reached") +
               (error.isEmpty() ? QString() : QStringLiteral(": ") + error);
    QStringList parts;
    for (const FileOutcome& file : files)
        parts << file.Text();
    // With no files recorded, a reached scale's line ends in "done".
    return line + (parts.isEmpty() ? QStringLiteral("done") : parts.join(QStringLiteral(", ")));
}

}  // namespace tarvonix
