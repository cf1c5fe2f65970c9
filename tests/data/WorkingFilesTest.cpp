/*
 * Checks how the working-folder functions find, replace, rename, match and remove files, mostly
 * against real files in a temporary folder that each test makes for itself. Lookups ignore case,
 * so much of the checking is about which spelling a file ends up with. Lists of names are compared
 * in the order Folder::names() gives, where capitals sort before small letters. The last test
 * touches no folder, as it only builds names.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "Support.h"
#include "data/FileIO.h"
#include "data/WorkingFiles.h"

using namespace tarvonix;

TEST(WorkingFiles, NamesMatchUnderAnyCase) {
    test::Folder folder;
    folder.write(QStringLiteral("Products.dat"), "x");
    EXPECT_EQ(WorkingFilePath(folder.path(), QStringLiteral("products.dat")),
              folder.file(QStringLiteral("Products.dat")));
    // With no match on disk the asked name comes back as given, so the result can also be the path
    // of a file still to be made.
    EXPECT_EQ(WorkingFilePath(folder.path(), QStringLiteral("text.dat")),
              folder.file(QStringLiteral("text.dat")));
    EXPECT_TRUE(WorkingFileExists(folder.path(), QStringLiteral("PRODUCTS.DAT")));

    // Where case counts this makes a second file beside the first, otherwise it overwrites the
    // first; the two branches below differ for that reason.
    folder.write(QStringLiteral("products.dat"), "y");
#ifdef _WIN32
    // Names that differ only in case are one file there, which keeps the name it has.
    EXPECT_EQ(folder.names(), QStringList{QStringLiteral("Products.dat")});
    EXPECT_EQ(WorkingFilePath(folder.path(), QStringLiteral("products.dat")),
              folder.file(QStringLiteral("Products.dat")));
#else
    // The exact spelling wins.
    EXPECT_EQ(WorkingFilePath(folder.path(), QStringLiteral("products.dat")),
              folder.file(QStringLiteral("products.dat")));
#endif
    // Neither spelling on disk is exactly this one. Where both Products.dat and products.dat
    // exist, this one call has to remove both, or the emptiness check after it fails.
    EXPECT_TRUE(RemoveWorkingFile(folder.path(), QStringLiteral("PRODUCTS.dat")));
    EXPECT_TRUE(folder.names().isEmpty());
    EXPECT_FALSE(RemoveWorkingFile(folder.path(), QStringLiteral("products.dat")));
}

// The names listed once answer as WorkingFilePath does while the moves and removals change them.
TEST(WorkingFiles, MovesMatchTheNamesAsTheyStand) {
    test::Folder folder;
    ASSERT_FALSE(folder.write(QStringLiteral("products.dat"), "imported").isEmpty());
    ASSERT_FALSE(folder.write(QStringLiteral("TRANSACT.DAT"), "old sales").isEmpty());
    const QString parts[] = {QStringLiteral("a.tarvonix-part"), QStringLiteral("b.tarvonix-part")};
    // Each file holds the name of its own part folder, so the reads at the end tell which move a
    // file came from.
    for (const QString& part : parts) {
        ASSERT_TRUE(QDir(folder.path()).mkpath(part));
        for (const char* name : {"/Products.dat", "/Transact.dat"})
            ASSERT_FALSE(folder.write(part + QLatin1String(name), part.toUtf8()).isEmpty());
    }
    // Nothing in the working folder matches this name at first. The first move brings in
    // Summary1.dat, and the second has to find it although it came after the names were listed.
    ASSERT_FALSE(folder.write(parts[0] + QStringLiteral("/Summary1.dat"), "first").isEmpty());
    ASSERT_FALSE(folder.write(parts[1] + QStringLiteral("/SUMMARY1.DAT"), "second").isEmpty());

    WorkingFolderNames names(folder.path());
    // With TRANSACT.DAT gone, the first move finds no match for Transact.dat, which therefore
    // arrives in its own spelling. Products.dat still meets products.dat and takes over the small
    // letters.
    EXPECT_TRUE(names.Remove(QStringLiteral("transact.dat")));
    MoveFilesInto(folder.file(parts[0]), names);
    EXPECT_FALSE(names.Remove(QStringLiteral("Text.dat")));
    MoveFilesInto(folder.file(parts[1]), names);

    // Each file took the place of the one its name matched, in that one's spelling, also of one
    // that an earlier move put there.
    EXPECT_EQ(folder.names(),
              QStringList({QStringLiteral("Summary1.dat"), QStringLiteral("Transact.dat"),
                           QStringLiteral("products.dat")}));
    EXPECT_EQ(folder.read(QStringLiteral("products.dat")), parts[1].toUtf8());
    EXPECT_EQ(folder.read(QStringLiteral("Transact.dat")), parts[1].toUtf8());
    EXPECT_EQ(folder.read(QStringLiteral("Summary1.dat")), "second");
    for (const QString& part : parts)
        EXPECT_FALSE(QFileInfo::exists(folder.file(part)));
}

TEST(WorkingFiles, PatternAndRename) {
    test::Folder folder;
    for (const char* name : {"Transact_old.csv", "TRANSACT.DAT", "transactions", "Text.dat"})
        folder.write(QString::fromLatin1(name), "x");
    // The pattern needs a dot, so "transactions" stays out although it begins alike.
    EXPECT_EQ(MatchWorkingFiles(folder.path(), QStringLiteral("transact*.*")),
              QStringList({QStringLiteral("TRANSACT.DAT"), QStringLiteral("Transact_old.csv")}));

    // TRANSACT.DAT already holds the target name in another case, so the rename is refused and
    // Text.dat stays for the next call.
    EXPECT_FALSE(RenameWorkingFile(folder.path(), QStringLiteral("text.dat"),
                                   QStringLiteral("transact.dat")));
    EXPECT_TRUE(
        RenameWorkingFile(folder.path(), QStringLiteral("text.dat"), QStringLiteral("New.dat")));
    EXPECT_TRUE(folder.exists(QStringLiteral("New.dat")));
    // The source went away with the rename before, and a missing source gives false.
    EXPECT_FALSE(
        RenameWorkingFile(folder.path(), QStringLiteral("text.dat"), QStringLiteral("Other.dat")));
}

TEST(WorkingFiles, TemporaryLeftoversAreRemoved) {
    test::Folder folder;
    // Only the ending ".tarvonix-part" marks a leftover: the plain file "part" has to survive.
    for (const char* name : {"Transact1.csv.tarvonix-part", "products.dat.tarvonix-part",
                             "products.dat", "Transact1.csv", "part"})
        folder.write(QString::fromLatin1(name), "x");
    // The folder of a scale served at once, with what it had received.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("scale2.tarvonix-part/sub")));
    // A file and a subfolder inside mean that the folder can go only if its contents are removed
    // with it.
    ASSERT_FALSE(folder.write(QStringLiteral("scale2.tarvonix-part/Transact.dat"), "x").isEmpty());
    RemoveTemporaryLeftovers(folder.path());
    EXPECT_FALSE(
        QFileInfo::exists(QDir(folder.path()).filePath(QStringLiteral("scale2.tarvonix-part"))));
    EXPECT_EQ(folder.names(), QStringList({QStringLiteral("Transact1.csv"), QStringLiteral("part"),
                                           QStringLiteral("products.dat")}));
}

TEST(WorkingFiles, NamesOfAScalesOwnReading) {
    struct Case {
        const char* shared;
        const char* scale;
        int kind;
        const char* copy;
    };
    const Case cases[] = {
        {"Summary.dat", "127.0.0.2", 7, "Summary127.0.0.2.dat"},
        {"Products.dat", "COM3 (KAV)", 1, "ProductsCOM3 (KAV).dat"},
        // The kinds that share their name with another keep apart from it.
        {"Products.dat", "127.0.0.2", 9, "Products127.0.0.2-9.dat"},
        {"Transact.dat", "127.0.0.2", 11, "Transact127.0.0.2-11.dat"},
        {"Products.csv", "127.0.0.2", 1, "Products127.0.0.2.csv"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            ScaleCopyName(QString::fromLatin1(c.shared), QString::fromLatin1(c.scale), c.kind),
            QString::fromLatin1(c.copy));
    }
    // A part is never named as a whole one: no import of "Transact*.csv" takes it.
    EXPECT_FALSE(IncompleteName(QStringLiteral("Transact127.0.0.2.csv"))
                     .startsWith(QStringLiteral("Transact"), Qt::CaseInsensitive));
}
