#pragma once

#include <QString>

#include "app/system/LockFileAccess.h"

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
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock or refuses it; waits a few seconds at most. Whether a run holds the lock
    // file is told by its OS-level lock (flock; on Windows, the file kept open unshared), never
    // by the process number written in it: a lock file nobody holds is stale and taken over, an
    // empty one once it is older than one being written. A held one is kept, and so is one that
    // names another computer, whose lock may not reach this one over a network share.
    bool Take();
    // Why Take failed: the folder and the run that holds it.
    const QString& Refusal() const { return refusal_; }
    // The stale lock Take took over, as a line of the run's log ("Stale Lock Taken Over: empty");
    // empty when there was none.
    const QString& TakenOver() const { return takenOver_; }

private:
    QString folder_;  // as messages show it
    QString path_;
    LockFileAccess::Held held_ = LockFileAccess::NotHeld;
    QString refusal_;
    QString takenOver_;
};

}  // namespace tarvonix
