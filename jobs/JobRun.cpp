/*
 * Turns what a job recorded about its scales into text: a line for each file and scale, a short
 * code for each cause, and advice on what to do next. One table, indexed by cause, supplies the
 * code, the words and the advice. A scale's line is joined from its files' lines, and its advice
 * from the advice for those files that fell short. Texts travel as Wording, which carries a logged
 * and a shown form side by side, so one pass builds both. Small helpers also read a scale's host
 * and port out of its address and tell whether a file name is taken.
 */
#include "jobs/JobRun.h"

#include <QHash>
#include <algorithm>

#include "data/FileSystemCalls.h"
#include "data/ScaleFileKinds.h"
#include "data/WorkingFiles.h"
#include "link/SerialPort.h"

namespace tarvonix {
namespace {

// The states that are told by a word alone.
Wording StatusWord(FileOutcome::Status status) {
    using Status = FileOutcome::Status;
    // Built once, on the first call, and only read afterwards. The macro marks each text for the
    // translation tools but leaves the source string in place; the lookup in the user's language
    // happens at each call.
    static const QHash<Status, const char*> words{
        {Status::Absent, QT_TRANSLATE_NOOP("Outcome", "absent")},
        {Status::Skipped, QT_TRANSLATE_NOOP("Outcome", "skipped")},
        {Status::Erased, QT_TRANSLATE_NOOP("Outcome", "erased")},
        {Status::Unanswered, QT_TRANSLATE_NOOP("Outcome", "unanswered")},
        {Status::Kept, QT_TRANSLATE_NOOP("Outcome", "kept")},
        {Status::Refused, QT_TRANSLATE_NOOP("Outcome", "refused by the scale")},
        {Status::NotAttempted, QT_TRANSLATE_NOOP("Outcome", "not attempted")},
    };
    // A state missing from the table, such as Received, gives an empty source text, so callers
    // must pass only the states listed above.
    return Translated("Outcome", words.value(status, ""));
}

}  // namespace

// Asks two sources: the names remembered from the clean-up and the disk as it is now. The list is
// tried first, and a match there spares the call to the file system.
bool JobRun::NameHeld(const QString& name) const {
    // Case is ignored because Windows takes "Transact.dat" and "TRANSACT.DAT" for the same file;
    // an exact comparison would miss a held file spelled differently.
    const bool leftHeld = std::any_of(
        heldFiles.cbegin(), heldFiles.cend(),
        [&](const QString& held) { return held.compare(name, Qt::CaseInsensitive) == 0; });
    // The folder that counts is the one where the reading ends up. While a scale receives into a
    // folder of its own, looking in workingFolder would miss a holder of the file in finalFolder.
    return leftHeld || FileSystemCalls::InUse(WorkingFilePath(
                           finalFolder.isEmpty() ? workingFolder : finalFolder, name));
}

bool ScaleEntry::IsSerial() const {
    return IsSerialAddress(address);
}

// Cuts at the first space and returns the address whole when there is none. An address that begins
// with a space gives an empty host.
QString ScaleEntry::Host() const {
    const qsizetype blank = address.indexOf(u' ');
    return blank < 0 ? address : address.left(blank);
}

// Looks at the fourth character alone and does not check for "COM", so the result means a port
// only for an address that IsSerial accepts. "COM3" gives u'3' - u'0' = 3; "COM0" gives 0.
int ScaleEntry::PortNumber() const {
    // The size check keeps the index in range: an address of three characters or fewer yields a
    // null character, which falls outside 1 to 9 and so becomes 0.
    const QChar digit = address.size() > 3 ? address[3] : QChar();
    return digit >= u'1' && digit <= u'9' ? digit.unicode() - u'0' : 0;
}

namespace {

// Advice that several causes share.
constexpr const char* CheckTheScale =
    QT_TRANSLATE_NOOP("Outcome",
                      "check that the scale is switched on and connected, then run again");
constexpr const char* CheckTheLine = QT_TRANSLATE_NOOP(
    "Outcome",
    "the scale's replies were wrong: check the cable or the network and run again");

// What the program tells of a cause: the result file's code, which scripts read, the cause in
// words, and what the user can do about it (null for a withheld erase, whose state says it).
struct CauseFacts {
    FileOutcome::Cause cause;
    const char* code;
    const char* words;
    // No advice is written as an empty string, never as a null pointer, since TranslatedOrNone
    // reads the first character without testing the pointer.
    const char* advice;
};

using Cause = FileOutcome::Cause;
// In the order of the enum, which the check below holds.
constexpr CauseFacts CauseTable[] = {
    {Cause::None, "", "", ""},
    {Cause::NoReply, "no-reply", QT_TRANSLATE_NOOP("Outcome", "no reply in time"), CheckTheScale},
    {Cause::LinkEnded, "link-ended", QT_TRANSLATE_NOOP("Outcome", "the link to the scale ended"),
     CheckTheScale},
    {Cause::Connection, "connection",
     QT_TRANSLATE_NOOP("Outcome", "the connection could not be made or was closed"), CheckTheScale},
    {Cause::Port, "port", QT_TRANSLATE_NOOP("Outcome", "the serial port could not be opened"),
     QT_TRANSLATE_NOOP("Outcome",
                       "check that the serial port exists, that the scale is connected to it and "
                       "that no other program holds it")},
    {Cause::Refused, "refused", QT_TRANSLATE_NOOP("Outcome", "refused by the scale"),
     QT_TRANSLATE_NOOP("Outcome",
                       "the scale refused the file: check that the file suits this scale")},
    {Cause::Crc, "crc", QT_TRANSLATE_NOOP("Outcome", "replies failed their check"), CheckTheLine},
    {Cause::OtherBlock, "other-block", QT_TRANSLATE_NOOP("Outcome", "a reply for another block"),
     CheckTheLine},
    {Cause::WrongReply, "wrong-reply", QT_TRANSLATE_NOOP("Outcome", "a block was not acknowledged"),
     CheckTheLine},
    {Cause::CountChanged, "count-changed", QT_TRANSLATE_NOOP("Outcome", "the block count changed"),
     CheckTheLine},
    {Cause::EmptyBlock, "empty-block", QT_TRANSLATE_NOOP("Outcome", "an empty block"),
     CheckTheLine},
    {Cause::EndedEarly, "ended-early",
     QT_TRANSLATE_NOOP("Outcome", "the scale ended the file early"), CheckTheLine},
    {Cause::NoEnd, "no-end", QT_TRANSLATE_NOOP("Outcome", "no end after block 65535"),
     CheckTheLine},
    {Cause::Stopped, "stopped", QT_TRANSLATE_NOOP("Outcome", "stopped"),
     QT_TRANSLATE_NOOP("Outcome", "run again to finish the work")},
    {Cause::Disk, "disk", QT_TRANSLATE_NOOP("Outcome", "it could not be saved"),
     QT_TRANSLATE_NOOP("Outcome",
                       "free space on the disk, or check the rights to the working folder, then "
                       "run again")},
    {Cause::Conversion, "conversion", QT_TRANSLATE_NOOP("Outcome", "its conversion failed"),
     QT_TRANSLATE_NOOP("Outcome",
                       "what the scale gave is saved as it came; give the file and this message "
                       "to whoever looks after the program")},
    {Cause::Unsendable, "unsendable",
     QT_TRANSLATE_NOOP("Outcome", "the file cannot be sent as it is"),
     QT_TRANSLATE_NOOP("Outcome", "correct the file named and run again")},
    {Cause::NoSuchKind, "no-such-kind",
     QT_TRANSLATE_NOOP("Outcome", "no scale file has this number"),
     QT_TRANSLATE_NOOP("Outcome", "check the file number of the job")},
    {Cause::NotSaved, "not-saved", QT_TRANSLATE_NOOP("Outcome", "not saved"), ""},
    {Cause::IncompleteRead, "incomplete-read", QT_TRANSLATE_NOOP("Outcome", "not read completely"),
     ""},
    {Cause::CopyChanged, "copy-changed",
     QT_TRANSLATE_NOOP("Outcome", "its copy on disk was replaced or removed"), ""},
    {Cause::FileInUse, "file-in-use",
     QT_TRANSLATE_NOOP("Outcome", "another program holds a file of the reading open"),
     QT_TRANSLATE_NOOP("Outcome",
                       "close the program that holds the file named and run again; the sales stay "
                       "in the scale until then")},
};

// Walks the table at compile time, comparing each row's cause with its position. Row 0 must be
// None, row 1 NoReply, and so on; a swapped, doubled or left out row stops the build.
constexpr bool InEnumOrder() {
    int index = 0;
    for (const CauseFacts& facts : CauseTable) {
        if (int(facts.cause) != index++)
            return false;
    }
    // Catches rows missing at the end, which the loop cannot notice. The bound names the last
    // cause, so a cause added after FileInUse must take its place here along with its new row.
    return index == int(Cause::FileInUse) + 1;
}
static_assert(InEnumOrder(), "one row per cause, in the order of the enum");

// A plain index without a range check; it relies on the order asserted above and on `cause` being
// one of the named values.
const CauseFacts& FactsOf(Cause cause) {
    return CauseTable[int(cause)];
}

// An empty source text becomes an empty Wording without a translation lookup, so callers can test
// the result with isEmpty().
Wording TranslatedOrNone(const char* source) {
    return *source ? Translated("Outcome", source) : Wording();
}

// What the user can do about an item that fell short for `cause`, in `status`.
Wording AdviceFor(Cause cause, FileOutcome::Status status) {
    using Status = FileOutcome::Status;
    // Whatever the cause, an erase that was withheld, refused or left unanswered leaves the file
    // in the scale, or may have: that is what the user must know first.
    if (status == Status::Kept)
        return Translated("Outcome",
                          "the file is still in the scale: the next run reads it again, "
                          "so nothing is lost");
    // This status belongs to an erase. An upload the scale turned down has the status Failed with
    // Cause::Refused, and gets its advice from the table instead.
    if (status == Status::Refused)
        return Translated("Outcome", "the scale did not erase the file: it is still there");
    if (status == Status::Unanswered)
        return Translated("Outcome",
                          "it is not known whether the scale erased the file: read it again "
                          "to see");
    return TranslatedOrNone(FactsOf(cause).advice);
}

}  // namespace

Wording CauseWords(FileOutcome::Cause cause) {
    return TranslatedOrNone(FactsOf(cause).words);
}

// Unlike the words, the code is not translated, so it stays the same in every language.
QString ReasonCode(FileOutcome::Cause cause) {
    return QString::fromLatin1(FactsOf(cause).code);
}

// Collects advice in order, first for the scale itself and then for its files, and joins the
// pieces with semicolons.
Wording ScaleOutcome::Advice() const {
    QList<Wording> pieces;
    // Skips empty advice and any piece already collected, comparing the logged form. A file that
    // got no reply and three files not attempted after it share CheckTheScale, so the user reads
    // that sentence once.
    const auto add = [&pieces](const Wording& advice) {
        if (!advice.isEmpty() &&
            std::none_of(pieces.cbegin(), pieces.cend(),
                         [&](const Wording& piece) { return piece.Logged() == advice.Logged(); }))
            pieces << advice;
    };
    if (!reached)
        add(AdviceFor(cause == FileOutcome::Cause::None ? FileOutcome::Cause::Connection : cause,
                      FileOutcome::Status::NotAttempted));
    // An error with no cause set is treated as Disk; looked up as None it would give no advice at
    // all. An erase state still takes precedence, because AdviceFor looks at the status first.
    for (const FileOutcome& file : files) {
        // What came but could not be saved says so in its error, whatever else it says.
        if (file.Shortfall())
            add(AdviceFor(!file.error.isEmpty() && file.cause == FileOutcome::Cause::None
                              ? FileOutcome::Cause::Disk
                              : file.cause,
                          file.status));
    }
    // Reached when something fell short but no file gave advice, for example an upload verdict
    // above 0 with an empty file list. The connection advice then stands in, so a shortfall is not
    // left without a next step.
    if (pieces.isEmpty() && Shortfall())
        add(AdviceFor(FileOutcome::Cause::Connection, FileOutcome::Status::NotAttempted));
    Wording advice;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        advice += (i > 0 ? QStringLiteral("; ") : QString()) + pieces[i];
    return advice;
}

FileOutcome FileOutcome::LinkEnded(int kind) {
    FileOutcome file(kind, Status::NotAttempted, Cause::LinkEnded);
    file.reason = LinkEndedReason();
    return file;
}

Wording LinkEndedReason() {
    return CauseWords(FileOutcome::Cause::LinkEnded);
}

// Builds the two forms separately: kind 8 is logged as "file 8" and shown as "sales (file 8)", in
// the user's language. A kind KindOf does not know has no title and is shown by its number alone.
Wording FileTitle(int kind) {
    // The shop's words on the screen, with the number the command line and the logs use; the
    // logs keep the number alone.
    const QString logged = QStringLiteral("file %1").arg(kind);
    const ScaleFileKind* facts = KindOf(kind);
    const Wording shown = facts ? Translated("Outcome", "%1 (file %2)")
                                      .arg(Translated("Outcome", facts->title))
                                      .arg(kind)
                                : Translated("Outcome", "file %1").arg(kind);
    return Wording(logged, shown.Shown());
}

// Picks the text for the state, puts the file's title before it, then appends failed replies and a
// saving error where there are any.
Wording FileOutcome::Words() const {
    Wording state;
    switch (status) {
        case Status::Received:
            // The count alone is enough for a normal reading. When the shared name was held, the
            // text also names the file the user should look for: the CSV if one was made,
            // otherwise the raw copy, with the reason in brackets.
            state = Translated("Outcome", "received %1 bytes").arg(bytes);
            if (!heldName.isEmpty())
                state += Translated("Outcome", ", kept as %1 (%2)")
                             .arg(convertedName.isEmpty() ? savedName : convertedName)
                             .arg(reason);
            break;
        case Status::Incomplete:
            // A blockCount of -1 means no block announced a total, so "of %2" is left out;
            // otherwise 2 blocks out of 3 read as "2 of 3 blocks".
            state = blockCount < 0 ? Translated("Outcome", "incomplete: %1 blocks, %2 bytes")
                                         .arg(blocks)
                                         .arg(bytes)
                                   : Translated("Outcome", "incomplete: %1 of %2 blocks, %3 bytes")
                                         .arg(blocks)
                                         .arg(blockCount)
                                         .arg(bytes);
            if (!reason.isEmpty())
                state += QStringLiteral(" (") + reason + QStringLiteral(")");
            break;
        case Status::Sent:
            state = Translated("Outcome", "sent %1 bytes").arg(bytes);
            break;
        // Returns at once because the error is already the substance of this text; going on to the
        // end would repeat it as ", not saved:".
        case Status::Failed:
            return Translated("Outcome", "%1 failed: %2").arg(FileTitle(kind)).arg(error);
        case Status::Absent:
        case Status::Skipped:
        case Status::Erased:
        case Status::Refused:
            state = StatusWord(status);
            break;
        case Status::Unanswered:
        case Status::Kept:
        case Status::NotAttempted:
            state =
                StatusWord(status) + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
            break;
    }
    Wording text = Wording(QStringLiteral("%1 %2")).arg(FileTitle(kind)).arg(state);
    if (unsoundReplies > 0)
        text += Translated("Outcome", ", %1 replies failed their CRC").arg(unsoundReplies);
    if (!error.isEmpty())
        text += Translated("Outcome", ", not saved: ") + error;
    return text;
}

// Only a verdict above 0 counts against the scale. The initial -1 must not, or a reached scale
// whose verdict was not set would be reported as short.
bool ScaleOutcome::Shortfall() const {
    return !reached || uploadVerdict > 0 ||
           std::any_of(files.cbegin(), files.cend(),
                       [](const FileOutcome& file) { return file.Shortfall(); });
}

Wording ScaleOutcome::Words() const {
    // Indexed by the Job value, so the names must keep the order Upload, Download, Erase; no
    // compile-time check guards this one.
    static const char* const jobNames[] = {QT_TRANSLATE_NOOP("Outcome", "upload"),
                                           QT_TRANSLATE_NOOP("Outcome", "download"),
                                           QT_TRANSLATE_NOOP("Outcome", "erase")};
    // For an item "A" the log line could read "A: download file 8 received 3050 bytes, file 2
    // absent".
    Wording line = Wording(item + QStringLiteral(": ")) +
                   Translated("Outcome", jobNames[int(job)]) + QStringLiteral(" ");
    // An unreached scale's line ends here with its own error, if there is one; its files are not
    // listed.
    if (!reached)
        return line + Translated("Outcome", "not reached") +
               (error.isEmpty() ? Wording() : QStringLiteral(": ") + error);
    if (files.isEmpty())
        return line + Translated("Outcome", "done");
    // The log keeps its commas; on the screen the files' own commas would run into them.
    const Wording between(QStringLiteral(", "), QStringLiteral("; "));
    for (qsizetype i = 0; i < files.size(); ++i)
        line += (i > 0 ? between : Wording()) + files[i].Words();
    return line;
}

}  // namespace tarvonix
