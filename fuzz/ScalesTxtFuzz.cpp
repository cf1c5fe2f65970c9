// "Scales.txt" read by the program's own reader, each address an entry of the list; from an entry
// come the host a job connects to, the serial port and the suffix of the transactions files.

#include <QFileInfo>

#include "FuzzSupport.h"
#include "app/run/ProgramRun.h"
#include "app/run/ScalesFile.h"
#include "data/Exports.h"
#include "jobs/JobRun.h"

using namespace tarvonix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString folder = QFileInfo(fuzz::WorkingFolder()).canonicalFilePath();
    fuzz::WriteFile(QStringLiteral("Scales.txt"), fuzz::Bytes(data, size));
    for (const QString& address : ReadScalesFile(folder + QStringLiteral("/Scales.txt"))) {
        FUZZ_CHECK(!address.isEmpty());
        const ScaleEntry scale = ListEntry(address, 1);

        const QString host = scale.Host();
        FUZZ_CHECK(scale.item.startsWith(host));
        FUZZ_CHECK(!host.contains(u' '));
        const int port = scale.PortNumber();
        FUZZ_CHECK(port >= 0 && port <= 9);

        // Whatever the item, its transactions files stay in the working folder.
        const QString suffix = SafeFileNamePart(scale.TransactionsSuffix());
        // A long item is cut to a short part, so the name fits any file system.
        if (scale.TransactionsSuffix().toUtf8().size() <= MaxFileNamePartBytes)
            FUZZ_CHECK(suffix.size() == scale.TransactionsSuffix().size());
        else
            FUZZ_CHECK(suffix.toUtf8().size() <= MaxFileNamePartBytes);
        const QString csv =
            QDir(folder).filePath(QStringLiteral("Transact") + suffix + QStringLiteral(".csv"));
        FUZZ_CHECK(QFileInfo(csv).absolutePath() == folder);
    }
    return 0;
}
