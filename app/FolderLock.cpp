#include "app/FolderLock.h"

#include <QDir>

namespace tarvonix {

FolderLock::FolderLock(const QString& folder)
    : folder_(folder), lock_(QDir(folder).filePath(QLatin1String(FolderLockName))) {
    // A run may last hours (a large sales file over a serial line), so age never makes the lock
    // stale; a lock whose process is gone still is.
    lock_.setStaleLockTime(0);
}

bool FolderLock::Take() {
    if (lock_.tryLock(0))
        return true;
    if (lock_.error() != QLockFile::LockFailedError) {
        refusal_ = QStringLiteral("the working folder \"%1\" cannot be locked (%2)")
                       .arg(folder_, QDir(folder_).filePath(QLatin1String(FolderLockName)));
        return false;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    QString holder = QStringLiteral("an unknown process");
    if (lock_.getLockInfo(&pid, &host, &application)) {
        holder = QStringLiteral("process %1").arg(pid);
        if (!application.isEmpty())
            holder += QStringLiteral(" (%1)").arg(application);
        if (!host.isEmpty())
            holder += QStringLiteral(" on %1").arg(host);
    }
    refusal_ = QStringLiteral(
                   "the working folder \"%1\" is in use by another run: %2. Start again when it "
                   "has ended, or give another folder with --dir DIR")
                   .arg(folder_, holder);
    return false;
}

}  // namespace tarvonix
