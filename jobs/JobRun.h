#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "data/RegionalSettings.h"
#include "data/RunError.h"
#include "jobs/JobView.h"
#include "jobs/ProgressReport.h"
#include "link/TcpLink.h"

namespace tarvonix {

// What happened to one file of a download or an upload, or one kind of an erase, on one scale.
struct FileOutcome {
    enum class Status {
        Received,      // every announced block arrived
        Incomplete,    // the reception ended before the last block: `blocks` of `blockCount`
        Absent,        // the scale says, in a sound reply, that it has no such file
        Skipped,       // a kind that names no scale file
        Erased,        // the erase command was answered
        Unanswered,    // the erase command got no reply: not known to be erased
        Kept,          // the erase was withheld: `reason` says why
        Sent,          // an uploaded file went through
        Failed,        // an uploaded file was refused, or got no usable reply: `error` says which
        Refused,       // the scale answered the erase command with "C"
        NotAttempted,  // the link to the scale had ended before this item's turn
    };
    // Why an item fell short, as a code from a fixed list, set where its state is set: a script
    // tells the faults apart without reading texts. None for an item that did not fall short.
    enum class Cause {
        None,
        NoReply,         // a wait for a reply ran out
        LinkEnded,       // not attempted: the link had ended before the item's turn
        Connection,      // no connection could be made, or the scale closed it
        Port,            // a serial scale's port is named by no COMn, or did not open
        Refused,         // the scale answered "C"
        Crc,             // replies failed their check: what came is not verified
        OtherBlock,      // a sound reply that answers another file or block
        WrongReply,      // an upload's block answered with something other than its acknowledgement
        CountChanged,    // the block count changed while the file was read
        EmptyBlock,      // a block without data before the last
        EndedEarly,      // the scale ended the file before the blocks it announced
        NoEnd,           // no end after the last block number there is
        Stopped,         // a stop was asked for
        Disk,            // what came could not be saved: a file error
        Conversion,      // what came was saved, but its conversion to CSV failed
        Unsendable,      // an upload's file cannot be sent as it is
        NoSuchKind,      // a kind that names no scale file
        NotSaved,        // erase withheld: the reading of the kind was not saved
        IncompleteRead,  // erase withheld: the kind was not read completely
        CopyChanged,     // erase withheld: the saved copy was replaced or removed since
        FileInUse,       // another program holds a file open: the reading went beside it, and
                         // its erase is withheld
    };
    FileOutcome(int fileKind = 0, Status fileStatus = Status::Absent, Cause why = Cause::None)
        : kind(fileKind), status(fileStatus), cause(why) {}

    int kind = 0;
    Status status = Status::Absent;
    Cause cause = Cause::None;
    qint64 bytes = 0;     // received
    int blocks = 0;       // blocks received
    int blockCount = -1;  // blocks the scale announced; -1 when no block arrived
    qint64 records = -1;  // whole records of products, messages or sales; -1 for other files
    // Downloads: whether every reply of the file was a sound frame, the "F" that ended a file of
    // unknown length included. Only a verified file may be erased in the scale.
    bool verified = false;
    int unsoundReplies = 0;  // replies of the file whose header, length field or CRC was wrong
    // Why the item fell short, where its state alone does not say: why a reception ended early,
    // why an erase was withheld, why an item was not attempted.
    Wording reason;
    // Downloads: the name the received bytes were saved under in the working folder (this
    // scale's own copy), and their SHA-256 where the run erases the kind, so that the erase can
    // check that this very copy is still on disk. A whole reading is also put under the name every
    // scale's reading of the kind shares (`sharedName`, "Summary.dat"), where the next scale's
    // replaces it.
    QString savedName;
    QString sharedName;
    QByteArray digest;
    // Downloads: the CSV the file was converted into in the working folder; empty for none.
    QString convertedName;
    // Why what arrived was not saved (a conversion or a rename that failed); empty when it was.
    Wording error;
    // Downloads: the name a whole reading could not take since another program holds a file of
    // that name open; the reading is kept beside it under HeldName, and `reason` says who holds it.
    QString heldName;
    QString holder;  // the program that holds it, as the system names it; empty when unknown

    // Whether this file leaves the run short of what it was asked.
    bool Shortfall() const {
        return !error.isEmpty() || !heldName.isEmpty() || status == Status::Incomplete ||
               status == Status::Skipped || status == Status::Unanswered ||
               status == Status::Kept || status == Status::Failed || status == Status::Refused ||
               status == Status::NotAttempted;
    }
    // Whether what the scale holds of this kind is now saved here, or there was nothing to save.
    bool Saved() const {
        return error.isEmpty() && (status == Status::Received || status == Status::Absent);
    }
    // An item of a scale whose link had ended before its turn: nothing was asked of the scale.
    static FileOutcome LinkEnded(int kind);
    // "sales (file 8) received 3050 bytes", "sales (file 8) incomplete: 2 of 3 blocks", "sales
    // (file 8) kept: not verified", with the error that kept it from being saved. The logs take
    // it in the words of the sources with the number alone ("file 8 received 3050 bytes"), the
    // user in the locale's language.
    QString Text(Wording::Form form = Wording::Form::Shown) const { return Words().In(form); }
    Wording Words() const;
};

// A kind in the shop's words: "sales (file 8)" on the screen, "file 8" in the logs.
Wording FileTitle(int kind);

// Why an item was not attempted: the link ended before its turn.
Wording LinkEndedReason();

// The cause in words, for an outcome whose own texts say nothing of it; empty for None.
Wording CauseWords(FileOutcome::Cause cause);

// The result file's code for a cause: "no-reply", "link-ended", …; empty for none.
QString ReasonCode(FileOutcome::Cause cause);

// What one job did for one ticked scale.
struct ScaleOutcome {
    enum class Job { Upload, Download, Erase };
    Job job = Job::Upload;
    QString item;
    int scaleIndex = -1;  // the scale's place in the list: two lines may have the same text
    bool reached = false;
    int uploadVerdict = -1;  // 0 success, above 0 an error; -1 when not reached
    Wording error;           // why it was not reached
    // Why it was not reached: Connection or Port; None once reached.
    FileOutcome::Cause cause = FileOutcome::Cause::None;
    QList<FileOutcome> files;

    // Where every scale's outcome in a job starts: not reached, nothing moved.
    static ScaleOutcome Unserved(Job job, const QString& item, int scaleIndex) {
        return ScaleOutcome{job, item, scaleIndex, false, -1, {}, FileOutcome::Cause::None, {}};
    }

    bool Shortfall() const;
    // One line: the item, the job and what came of it.
    QString Text(Wording::Form form = Wording::Form::Shown) const { return Words().In(form); }
    Wording Words() const;
    // What to do next about a shortfall, each piece of advice once; empty when nothing fell
    // short.
    Wording Advice() const;
};

// One scale of the list: where it is, its mode, the item text the list shows for it and whether
// it is ticked. The item is the address followed by the mode's label, and names the scale in the
// messages, the outcomes and a serial scale's transactions files.
struct ScaleEntry {
    QString address;  // an IPv4 address or host, or "COMn" for a serial scale
    quint8 mode = 1;
    QString item;
    bool ticked = true;

    // A serial scale's address is "COM" and a digit: "COM3".
    bool IsSerial() const;
    // The host a network scale is reached at: the address up to its first blank.
    QString Host() const;
    // The port a serial scale's address names by its fourth character ("COM3" names 3); 0 when
    // that is no digit 1 to 9.
    int PortNumber() const;
    // What tells this scale's transactions files apart: the host on the network, the whole item on
    // a serial line.
    QString TransactionsSuffix() const { return IsSerial() ? item : Host(); }
};

// What the command line asks of the scales, in the order the jobs run: uploads (the imports have
// written their files before the jobs start), then the READ kinds, then the ERASE kinds.
struct JobPlan {
    bool upload = false;
    QList<int> readKinds;
    QList<int> eraseKinds;
    // The date and time that precede the transactions file: year % 100, month, day, hour,
    // minute, second; all zero for none.
    std::array<quint8, 6> transactionDate{};

    bool Downloads() const { return !readKinds.isEmpty(); }
    bool Erases() const { return !eraseKinds.isEmpty(); }
};

// The state the transfer jobs share within one run: the scales as the list gives them, what the
// command line asks of them, and what came of it.
struct JobRun {
    JobRun(QString folder, RegionalSettings regional, JobView& jobView)
        : workingFolder(std::move(folder)),
          settings(std::move(regional)),
          view(jobView),
          progress(jobView) {}

    QString workingFolder;
    RegionalSettings settings;
    JobView& view;
    // Which scale, which file and how far, beside the state text.
    ProgressReport progress;

    QList<ScaleEntry> scales;
    JobPlan plan;
    quint16 scalePort = ScalePort;
    // How many scales a job serves at the same time; 1 serves them one after another.
    int parallel = 1;
    // Set for a scale served beside others: a serial scale opens a port of its own instead of
    // the process's one, so that scales on different ports are served at the same time.
    bool ownSerialPort = false;

    // Where the received files end up: the working folder, also for a scale served at once, which
    // receives into a folder of its own first; empty for the working folder itself.
    QString finalFolder;
    // The files of earlier runs that another program held open at the clean-up, which left them
    // in place: no new reading takes one of their names.
    QStringList heldFiles;
    // Whether a new reading may not take the name `name`: the clean-up left a file of that name
    // in place for its holder, or another program holds one open now.
    bool NameHeld(const QString& name) const;

    QList<ScaleOutcome> outcomes;
    // The first conversion of a downloaded file that failed; the download job raises it once
    // every scale has been served.
    std::optional<RunError> conversionError;

    // Adds a ticked scale (or not) to the list.
    void AddScale(const QString& address, const QString& itemText, bool ticked = true) {
        scales << ScaleEntry{address, 1, itemText, ticked};
    }
};

}  // namespace tarvonix
