// The working folder is shared by a group, and root runs the program too: no entry of it may
// steer a run elsewhere. A symbolic link named like each log, each output and each leftover,
// pointing at a file and at a folder outside the working folder, leaves its target as it was.

#include <unistd.h>

#include "DiskSupport.h"

using namespace tarvonix;
using namespace tarvonix::test;

namespace {

struct Case {
    const char* name;  // of the link in the working folder
    int exitCode;
};

// Every name the run below writes, makes or clears away. "archive" is a folder the run puts the
// earlier sales into: a link there is refused before any job.
const Case Cases[] = {
    {"Tv.log", 0},
    {"Tvt.log", 0},
    {"log.dat", 0},
    {"convert.log", 0},
    {"products.dat", 0},
    {"Products.csv", 0},
    {"Logo.dat", 0},
    {"Transact127.0.10.60.csv", 0},
    {"Transact.dat", 0},
    {"x.tarvonix-part", 0},
    {"scale1.tarvonix-part", 0},
    {"archive", 2},
};

}  // namespace

TEST(NoLinkFollowed, TargetsOutsideTheFolderStayAsTheyWere) {
    Scale scale(QStringLiteral("127.0.10.60"));
    WriteFile(scale.File(QStringLiteral("Logo.dat")), "logo");
    ASSERT_TRUE(scale.Start({QStringLiteral("--sales"), QStringLiteral("3")}));
    for (const Case& c : Cases) {
        for (const bool toFolder : {false, true}) {
            const std::string trace = std::string(c.name) + (toFolder ? " -> folder" : " -> file");
            SCOPED_TRACE(trace);
            QTemporaryDir outside;
            const QString target = toFolder ? outside.filePath(QStringLiteral("folder"))
                                            : outside.filePath(QStringLiteral("file"));
            if (toFolder) {
                ASSERT_TRUE(QDir().mkpath(QDir(target).filePath(QStringLiteral("sub"))));
                WriteFile(QDir(target).filePath(QStringLiteral(".hidden")), "hidden");
                WriteFile(QDir(target).filePath(QStringLiteral("sub/kept")), "kept");
            } else {
                WriteFile(target, "the target");
            }
            const QMap<QString, QByteArray> before = FolderFiles(target);

            ProgramFolder folder;
            folder.Write(QStringLiteral("Scales.txt"), "127.0.10.60\r\n");
            folder.Write(QStringLiteral("goods.csv"), ProductsCsv);
            // An earlier run's sales, which the clean-up puts into the archive.
            folder.Write(QStringLiteral("Transact1.csv"), "earlier");
            const QString link = folder.File(QString::fromLatin1(c.name));
            QFile::remove(link);
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                                QFile::encodeName(link).constData()),
                      0);

            const ProgramResult result = RunProgram(
                folder,
                {QStringLiteral("WRITE"), QStringLiteral("1"), QStringLiteral("goods.csv"),
                 QStringLiteral("READ"), QStringLiteral("4"), QStringLiteral("0"),
                 QStringLiteral("READ"), QStringLiteral("8"), QStringLiteral("0"),
                 QStringLiteral("READ"), QStringLiteral("1"), QStringLiteral("0")},
                {QStringLiteral("--console"), QStringLiteral("--parallel"), QStringLiteral("2")});

            EXPECT_EQ(result.exitCode, c.exitCode) << result.errors.toStdString();
            if (toFolder) {
                EXPECT_TRUE(QFileInfo(target).isDir());
                EXPECT_EQ(ReadFile(QDir(target).filePath(QStringLiteral(".hidden"))), "hidden");
                EXPECT_EQ(ReadFile(QDir(target).filePath(QStringLiteral("sub/kept"))), "kept");
            }
            EXPECT_EQ(FolderFiles(target), before);
            if (!toFolder) {
                EXPECT_EQ(ReadFile(target), "the target");
            }
            if (c.exitCode == 2) {
                EXPECT_TRUE(result.errors.contains(link)) << result.errors.toStdString();
            }
        }
    }
}
