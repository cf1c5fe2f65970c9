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

QString CauseWords(FileOutcome::Cause cause) {
    using Cause = FileOutcome::Cause;
    switch (cause) {
        case Cause::None:
            return {};
        case Cause::NoReply:
            return QStringLiteral("no reply in time");
        case Cause::LinkEnded:
            return LinkEndedReason;
        case Cause::Connection:
            return QStringLiteral("the connection could not be made or was closed");
        case Cause::Port:
            return QStringLiteral("the serial port could not be opened");
        case Cause::Refused:
            return QStringLiteral("refused by the scale");
        case Cause::Crc:
            return QStringLiteral("replies failed their check");
        case Cause::OtherBlock:
            return QStringLiteral("a reply for another block");
        case Cause::WrongReply:
            return QStringLiteral("a block was not acknowledged");
        case Cause::CountChanged:
            return QStringLiteral("the block count changed");
        case Cause::EmptyBlock:
            return QStringLiteral("an empty block");
        case Cause::EndedEarly:
            return QStringLiteral("the scale ended the file early");
        case Cause::NoEnd:
            return QStringLiteral("no end after block 65535");
        case Cause::Stopped:
            return QStringLiteral("stopped");
        case Cause::Disk:
            return QStringLiteral("it could not be saved");
        case Cause::Conversion:
            return QStringLiteral("its conversion failed");
        case Cause::Unsendable:
            return QStringLiteral("the file cannot be sent as it is");
        case Cause::NoSuchKind:
            return QStringLiteral("no scale file has this number");
        case Cause::NotSaved:
            return QStringLiteral("not saved");
        case Cause::IncompleteRead:
            return QStringLiteral("not read completely");
        case Cause::CopyChanged:
            return QStringLiteral("its copy on disk was replaced or removed");
    }
    return {};
}

FileOutcome FileOutcome::LinkEnded(int kind) {
    FileOutcome file(kind, Status::NotAttempted, Cause::LinkEnded);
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
