#include "app/run/FolderLock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <limits>

#include "app/system/LockFileAccess.h"

namespace tarvonix {
namespace {

using namespace LockFileAccess;

// What a lock file's content says of it. Only the file's own OS-level lock tells whether a run
// holds it: the process number it records may since have come to any process, of any user.
struct Judgement {
    QString what;        // what would be taken over, for the log
    QString holder;      // "process 1234 (tarvonix) on shop", or "an unknown process"
    QString otherHost;   // kept because another computer holds it: its name
    bool named = false;  // it names a process of this computer that still runs
};

// A lock file's lines: process id, program name, host name, host id, boot id.
Judgement Judge(const QByteArray& bytes) {
    Judgement judgement;
    judgement.holder = QCoreApplication::translate("FolderLock", "an unknown process");
    if (bytes.isEmpty()) {
        judgement.what = QStringLiteral("empty");
        return judgement;
    }
    const QList<QByteArray> lines = bytes.left(MaxLockBytes).split('\n');
    bool number = false;
    const qint64 pid = lines[0].toLongLong(&number);
    // A content cut before the end of its first line is not one to trust either.
    if (!number || pid <= 0 || pid > std::numeric_limits<qint32>::max() || lines.size() < 2) {
        judgement.what = QStringLiteral("unreadable");
        return judgement;
    }
    const auto line = [&lines](int i) { return i < lines.size() ? lines[i] : QByteArray(); };
    const QString program = QString::fromUtf8(line(1));
    const QString host = QString::fromUtf8(line(2));
    const QByteArray hostId = line(3);
    const QByteArray bootId = line(4);

    judgement.holder = QCoreApplication::translate("FolderLock", "process %1").arg(pid);
    if (!program.isEmpty())
        judgement.holder += QStringLiteral(" (%1)").arg(program);
    if (!host.isEmpty())
        judgement.holder += QCoreApplication::translate("FolderLock", " on %1").arg(host);

    // Hosts told apart as QLockFile does: by the host id when both have one, else by name.
    bool sameHost = host.isEmpty() || host == QSysInfo::machineHostName();
    const QByteArray ourHostId = QSysInfo::machineUniqueId();
    if (!hostId.isEmpty() && !ourHostId.isEmpty())
        sameHost = hostId == ourHostId;
    if (!sameHost) {
        // On a network share another computer's lock may not reach this one (NFS without its
        // lock service, CIFS without byte-range locks): a free lock proves nothing there.
        judgement.otherHost =
            host.isEmpty() ? QCoreApplication::translate("FolderLock", "the computer of id %1")
                                 .arg(QString::fromLatin1(hostId))
                           : host;
        return judgement;
    }
    // What the log says of it; none of this decides.
    const QString dead = QStringLiteral("of dead process %1").arg(pid);
    if (!bootId.isEmpty() && bootId != QSysInfo::bootUniqueId()) {
        judgement.what = dead + QStringLiteral(" (from before a restart)");
        return judgement;
    }
    if (ProcessEnded(pid)) {
        judgement.what = dead;
        return judgement;
    }
    const QString running = ProgramOf(pid);
    if (!running.isEmpty() && !program.isEmpty() && running != QFileInfo(program).fileName()) {
        judgement.what = dead + QStringLiteral(" (its number is now %1's)").arg(running);
        return judgement;
    }
    // Alive, maybe another user's process whose name cannot be read, or a run that let go of
    // its lock and has not yet removed the file.
    judgement.what = QStringLiteral("of process %1, not held").arg(pid);
    judgement.named = true;
    return judgement;
}

// The lines QLockFile writes, which earlier versions used: process id, program name, host name,
// host id, boot id.
QByteArray OwnLockContent() {
    const qint64 pid = QCoreApplication::applicationPid();
    return QByteArray::number(pid) + '\n' + ProgramOf(pid).toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
           QSysInfo::bootUniqueId() + '\n';
}

}  // namespace

FolderLock::FolderLock(const QString& folder, const QString& shown)
    : folder_(shown.isEmpty() ? folder : shown),
      path_(QDir(folder).filePath(QLatin1String(FolderLockName))) {}

FolderLock::~FolderLock() {
    if (held_ != NotHeld)
        ReleaseHeld(path_, held_);
}

bool FolderLock::Take() {
    const QString shownPath = QDir(folder_).filePath(QLatin1String(FolderLockName));
    const auto cannot = [this, &shownPath](const QString& why) {
        refusal_ = QCoreApplication::translate(
                       "FolderLock", "the working folder \"%1\" cannot be locked: \"%2\": %3")
                       .arg(folder_, shownPath, why);
        return false;
    };
    const auto inUse = [this](const QString& holder) {
        refusal_ = QCoreApplication::translate(
                       "FolderLock",
                       "the working folder \"%1\" is in use by another run: %2. Start again when "
                       "it has ended, or give another folder with --dir DIR")
                       .arg(folder_, holder);
        return false;
    };
    // Long enough for a fresh empty file to come of age; a holder that keeps an unwritten
    // file for a second is taken as alive.
    const QDeadlineTimer deadline(2 * FreshSeconds * 1000);
    int heldTurns = 0;
    for (;;) {
        QString holder = QCoreApplication::translate("FolderLock", "an unknown process");
        const Seen seen = Read(path_);
        if (seen.state == Seen::Unusable)
            return cannot(seen.why);
        if (seen.state == Seen::Bytes) {
            const Judgement judgement = Judge(seen.bytes);
            holder = judgement.holder;
            if (!judgement.otherHost.isEmpty()) {
                refusal_ =
                    QCoreApplication::translate(
                        "FolderLock",
                        "the working folder \"%1\" is in use by another run on another "
                        "computer: %2. The lock is the file \"%3\": if %4 runs no tarvonix, "
                        "remove that file and start again; or give another folder with --dir DIR")
                        .arg(folder_, judgement.holder, shownPath, judgement.otherHost);
                return false;
            }
            // Whatever it says, the lock is stale only when no process holds its OS-level
            // lock: that is taken, with the file, by the removal below.
            QString why;
            switch (RemoveIfUnchanged(path_, seen.bytes, &why)) {
                case Removal::Removed:
                    takenOver_ = QStringLiteral("Stale Lock Taken Over: ") + judgement.what;
                    break;
                case Removal::Failed:
                    // Also where the OS-level lock cannot be asked at all: the run is refused
                    // with the system's reason, whatever the number says.
                    return cannot(why);
                case Removal::Held:
                    // Held by the run it names; any other holder may be a run taking a stale
                    // lock over, whose own lock is named when it is there.
                    if (judgement.named || ++heldTurns > 20 || deadline.hasExpired())
                        return inUse(holder);
                    QThread::msleep(50);
                    continue;
                case Removal::Changed:
                case Removal::Fresh:
                    if (deadline.hasExpired())
                        return inUse(holder);
                    QThread::msleep(50);
                    continue;
            }
        }
        QString why;
        switch (CreateHeld(path_, OwnLockContent(), &held_, &why)) {
            case Creation::Made:
                return true;
            case Creation::Failed:
                return cannot(why);
            case Creation::Exists:
                break;
        }
        // Another run made it in between: judge its lock.
        if (deadline.hasExpired())
            return inUse(holder);
    }
}

}  // namespace tarvonix
