/*
 * Builds the translated stop message as UTF-8 bytes, the program's name kept outside the
 * translated text, so a handler has only ready bytes to write.
 */
#include "app/system/StopSignals.h"

#include <QCoreApplication>

namespace tarvonix::StopSignals {

QByteArray StopNotice() {
    return "tarvonix: " +
           QCoreApplication::translate(
               "StopSignals",
               "stopping: a file being read ends at the next block and is kept as it came, "
               "and nothing more is erased. A second signal ends the program at once.")
               .toUtf8();
}

}  // namespace tarvonix::StopSignals
