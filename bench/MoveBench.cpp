// The end of a job that served many scales at once: every scale's files are moved from its part
// folder into the working folder.
//
//   move-bench SCALES [FOLDER]
//
// Makes SCALES part folders in FOLDER (a temporary folder by default), each with the files a scale
// that received its sales and products leaves (the shared names and its own copies), then moves
// them into FOLDER in order as the job's end does, and prints the time it took.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "data/FileIO.h"
#include "data/WorkingFiles.h"

using namespace tarvonix;

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// What a scale received into its part folder.
QString MakePartFolder(const QDir& working, int scale) {
    const QString address = QStringLiteral("127.0.%1.%2").arg(scale / 250).arg(1 + scale % 250);
    const QString folder = working.filePath(address + QLatin1String(TemporarySuffix));
    if (!QDir().mkpath(folder))
        qFatal("cannot make %s", qPrintable(folder));
    const QDir part(folder);
    const QByteArray bytes(512, 'x');
    for (const QString& shared :
         {WorkingFile::ReceivedTransactions, WorkingFile::ReceivedProducts}) {
        WriteFile(part.filePath(shared), bytes);
        WriteFile(part.filePath(ScaleCopyName(shared, address, 0)), bytes);
    }
    WriteFile(part.filePath(QStringLiteral("Summary") + address + QStringLiteral(".dat")), bytes);
    return folder;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int scales = argc > 1 ? std::atoi(argv[1]) : 1000;
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    const QDir working(folder);
    // The files an import made before, in the spelling the program gives them.
    WriteFile(working.filePath(WorkingFile::Products), "products");
    WriteFile(working.filePath(WorkingFile::ScalesList), "scales");
    QStringList parts;
    for (int scale = 0; scale < scales; ++scale)
        parts << MakePartFolder(working, scale);

    QElapsedTimer timer;
    timer.start();
    WorkingFolderNames names(folder);
    for (const QString& part : parts) {
        names.Remove(WorkingFile::ReceivedTransactions);
        MoveFilesInto(part, names);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;

    const qsizetype files = working.entryList(QDir::Files | QDir::Hidden | QDir::System).size();
    std::printf("scales %d, %lld files in the working folder after the moves\n", scales,
                static_cast<long long>(files));
    std::printf("moves   %.3f s  %.1f us per scale\n", seconds, seconds * 1e6 / scales);
    return 0;
}
