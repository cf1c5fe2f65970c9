// "Scales.txt" read as the program reads it, each line an item of the list; from an item come
// the host a job connects to and the suffix of the transactions files.

#include <QFileInfo>

#include "FuzzSupport.h"
#include "app/Main.h"
#include "app/ScalesFile.h"
#include "data/Exports.h"
#include "data/FileIO.h"
#include "protocol/JobRun.h"
#include "protocol/ScaleSession.h"

using namespace tarvonix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString folder = QFileInfo(fuzz::WorkingFolder()).canonicalFilePath();
    fuzz::WriteFile(QStringLiteral("Scales.txt"), fuzz::Bytes(data, size));
    LineReader lines(folder + QStringLiteral("/Scales.txt"));
    for (bool firstLine = true; !lines.AtEnd(); firstLine = false) {
        const std::optional<QString> address = ScalesFileAddress(lines.ReadLine(), firstLine);
        if (!address)
            continue;
        FUZZ_CHECK(!address->isEmpty());
        const QString item = *address + ModeLabel(1);

        const QString host = HostFromItem(item);
        FUZZ_CHECK(item.startsWith(host));
        FUZZ_CHECK(!host.contains(u' '));
        IsSerialItem(item);

        // Whatever the item, its transactions files stay in the working folder.
        const QString suffix = SafeFileNamePart(item);
        // A long item is cut to a short part, so the name fits any file system.
        if (item.toUtf8().size() <= MaxFileNamePartBytes)
            FUZZ_CHECK(suffix.size() == item.size());
        else
            FUZZ_CHECK(suffix.toUtf8().size() <= MaxFileNamePartBytes);
        const QString csv =
            QDir(folder).filePath(QStringLiteral("Transact") + suffix + QStringLiteral(".csv"));
        FUZZ_CHECK(QFileInfo(csv).absolutePath() == folder);
    }
    return 0;
}
