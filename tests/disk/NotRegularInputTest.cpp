// Inputs of the program that are FIFOs: opening one would wait for a writer that never comes, so
// the run must refuse it at once, with exit code 2 and the path in its message.

#include <sys/stat.h>

#include "DiskSupport.h"

using namespace tarvonix;
using namespace tarvonix::test;

TEST(NotRegularInput, AFifoIsRefusedNotWaitedOn) {
    struct Case {
        const char* fifo;  // in the working folder
        QStringList jobs;
        const char* error;  // with %1 for the path
    };
    const Case cases[] = {
        {"Scales.txt",
         {QStringLiteral("READ"), QStringLiteral("1"), QStringLiteral("0")},
         "\"%1\" is not a regular file"},
        // A WRITE file is looked at before anything else, and named by its argument.
        {"goods.csv",
         {QStringLiteral("WRITE"), QStringLiteral("1"), QStringLiteral("goods.csv")},
         "job argument 3 \"%1\": not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fifo);
        ProgramFolder folder;
        // The scale that a list would name; none is reached in either case.
        folder.Write(QStringLiteral("Scales.txt"), "127.0.10.40\r\n");
        const QString fifo = folder.File(QString::fromLatin1(c.fifo));
        QFile::remove(fifo);
        ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QStringList jobs = c.jobs;
        jobs.replaceInStrings(QStringLiteral("goods.csv"), fifo);

        const ProgramResult result = RunProgram(folder, jobs);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.errors.contains(QString::fromLatin1(c.error).arg(fifo)))
            << result.errors.toStdString();
    }
}
