#pragma once

#include <QLockFile>
#include <QString>

namespace tarvonix {

// The lock file of a working folder. No clean-up pattern of the jobs ("transact*.*", the fixed
// scale file names) and no temporary suffix can match it.
inline constexpr char FolderLockName[] = "tarvonix.lock";

// One run per working folder: a second run would clean up the first one's results, log over it
// and erase the scales beside it. Held until the object goes.
class FolderLock {
public:
    // `shown` names the folder in messages when `folder` is a path made to reach it (see
    // FolderPathOf); empty for `folder` itself.
    explicit FolderLock(const QString& folder, const QString& shown = {});

    // Takes the lock or refuses it; waits a few seconds at most. A stale lock is taken over: an
    // empty or unreadable one (a power cut can leave one), or one whose process on this computer
    // is gone. A lock of a live process, or of another computer, is kept.
    bool Take();
    // Why Take failed: the folder and the run that holds it.
    const QString& Refusal() const { return refusal_; }
    // The stale lock Take took over, as a line of the run's log ("Stale Lock Taken Over: empty");
    // empty when there was none.
    const QString& TakenOver() const { return takenOver_; }

private:
    QString folder_;  // as messages show it
    QString path_;
    QLockFile lock_;
    QString refusal_;
    QString takenOver_;
};

}  // namespace tarvonix
