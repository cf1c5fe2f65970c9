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
    explicit FolderLock(const QString& folder);

    // Takes the lock at once or not at all. A lock whose process has died is taken over.
    bool Take();
    // Why Take failed: the folder and the run that holds it.
    const QString& Refusal() const { return refusal_; }

private:
    QString folder_;
    QLockFile lock_;
    QString refusal_;
};

}  // namespace tarvonix
