#include "data/Archive.h"

#include "data/WorkingFiles.h"

namespace tarvonix {

CleanUpFiles FindCleanUpFiles(const QString& folder) {
    CleanUpFiles files;
    QStringList taken;
    for (const CleanUpEntry& entry : CleanUpList) {
        for (const QString& name : MatchWorkingFiles(folder, QString::fromLatin1(entry.pattern))) {
            if (taken.contains(name))
                continue;
            taken << name;
            (entry.leftover == Leftover::Deleted ? files.deleted : files.archived) << name;
        }
    }
    return files;
}

}  // namespace tarvonix
