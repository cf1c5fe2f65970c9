#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>
#include <QTemporaryDir>

#include "Support.h"
#include "data/Archive.h"

using namespace tarvonix;

// Only what the imports make is deleted; whatever a scale gave, under its one name or as a
// scale's own copy, goes to the archive; anything else stays.
TEST(Archive, CleanUpDeletesOnlyWhatTheImportsMake) {
    struct Case {
        const char* name;
        const char* fate;  // "deleted", "archived" or "kept"
    };
    const Case cases[] = {
        {"PRODUCTS.DAT", "deleted"},
        {"products.add", "deleted"},
        {"Text.dat", "deleted"},
        {"Products127.0.0.2.dat", "archived"},
        {"Text127.0.0.2.dat", "archived"},
        {"Format.dat", "archived"},
        {"Barcode.dat", "archived"},
        {"Logo.dat", "archived"},
        {"LogoCOM3 (KAV).dat", "archived"},
        {"Keyboard.dat", "archived"},
        {"Totals.dat", "archived"},
        {"Summary.dat", "archived"},
        {"summary127.0.0.2.dat", "archived"},
        {"Transact.dat", "archived"},
        {"Transact127.0.0.2.csv", "archived"},
        {"Salesmen.dat", "archived"},
        {"ZEMO.dat", "archived"},
        {"dln.DAT", "archived"},
        {"DateTime.dat", "archived"},
        {"DateTime127.0.0.2.dat", "archived"},
        {"Incomplete-Summary127.0.0.2.dat", "archived"},
        {"Held-Transact127.0.0.2.csv", "archived"},
        {"held-summary127.0.0.2.dat", "archived"},
        {"Products.csv", "kept"},
        {"Summary.csv", "kept"},
        {"Tarvonix.ini", "kept"},
        {"Scales.txt", "kept"},
        {"log.dat", "kept"},
        {"tarvonix.lock", "kept"},
        {"goods.csv", "kept"},
    };
    test::Folder folder;
    for (const Case& c : cases)
        ASSERT_FALSE(folder.write(QString::fromUtf8(c.name), c.name).isEmpty()) << c.name;
    const CleanUpFiles files = FindCleanUpFiles(folder.path());
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const char* fate = files.deleted.contains(name)    ? "deleted"
                           : files.archived.contains(name) ? "archived"
                                                           : "kept";
        EXPECT_STREQ(fate, c.fate) << c.name;
    }
    EXPECT_EQ(files.deleted.size() + files.archived.size(),
              QSet<QString>(files.deleted.begin(), files.deleted.end()).size() +
                  QSet<QString>(files.archived.begin(), files.archived.end()).size());
    // In the order of the list: the readings before the sales, the sales before the rest.
    EXPECT_LT(files.archived.indexOf(QStringLiteral("Summary.dat")),
              files.archived.indexOf(QStringLiteral("Transact.dat")));
    EXPECT_LT(files.archived.indexOf(QStringLiteral("Transact.dat")),
              files.archived.indexOf(QStringLiteral("dln.DAT")));
}

// Which run folders may go, by the run's clock set right, back and forward. The archive holds
// one folder from 1999 (a run whose clock was wrong), two of one second in 2026, one of
// 2026-12-10, one from 2031 (a clock set forward) and entries that are no run folders.
TEST(Archive, RunFoldersGoOnlyWhenOldAndNotAmongTheLastRuns) {
    const QStringList names = {
        QStringLiteral("1999-06-01T00-00-00"),
        QStringLiteral("2026-11-01T08-00-00"),
        QStringLiteral("2026-11-01T08-00-00-2"),
        QStringLiteral("2026-12-10T09-30-00"),
        QStringLiteral("2031-01-01T00-00-00"),
        QStringLiteral("2020-01-01T00-00-00 tax audit copy - KEEP"),
        QStringLiteral("x2020-01-01T00-00-00"),
        QStringLiteral("2020-01-01T00-00-00-"),
        QStringLiteral("2020-01-01T00-00-00-02"),
        QStringLiteral("2020-01-01"),
        QStringLiteral("2020-02-30T00-00-00"),  // no such day
        QStringLiteral("old"),
    };
    const auto at = [](const char* text) {
        return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    };
    struct Case {
        const char* trace;
        QDateTime now;
        int days;
        int runs;
        QStringList expired;
    };
    const Case cases[] = {
        {"clock right, keep 1 run",
         at("2026-12-15T12:00:00"),
         30,
         1,
         {QStringLiteral("2026-11-01T08-00-00-2"), QStringLiteral("2026-11-01T08-00-00"),
          QStringLiteral("1999-06-01T00-00-00")}},
        {"clock right, keep 3 runs",
         at("2026-12-15T12:00:00"),
         30,
         3,
         {QStringLiteral("2026-11-01T08-00-00"), QStringLiteral("1999-06-01T00-00-00")}},
        {"clock right, keep 30 runs", at("2026-12-15T12:00:00"), 30, 30, {}},
        {"clock right, 60 days",
         at("2026-12-15T12:00:00"),
         60,
         1,
         {QStringLiteral("1999-06-01T00-00-00")}},
        {"archive days 0", at("2026-12-15T12:00:00"), 0, 1, {}},
        // Set back: everything after 1999-06-05 is in the future and stays.
        {"clock set back",
         at("1999-07-05T00:00:00"),
         30,
         1,
         {QStringLiteral("1999-06-01T00-00-00")}},
        {"clock set back, keep 5 runs", at("1999-07-05T00:00:00"), 30, 5, {}},
        {"clock set back further", at("1990-01-01T00:00:00"), 30, 1, {}},
        // Set forward: all look old, but the newest runs stay.
        {"clock set forward",
         at("2040-01-01T00:00:00"),
         30,
         2,
         {QStringLiteral("2026-11-01T08-00-00-2"), QStringLiteral("2026-11-01T08-00-00"),
          QStringLiteral("1999-06-01T00-00-00")}},
        // On the border: exactly 30 days old is not older than 30 days.
        {"exactly 30 days",
         at("2026-12-01T08:00:00"),
         30,
         1,
         {QStringLiteral("1999-06-01T00-00-00")}},
        {"a second more",
         at("2026-12-01T08:00:01"),
         30,
         1,
         {QStringLiteral("2026-11-01T08-00-00-2"), QStringLiteral("2026-11-01T08-00-00"),
          QStringLiteral("1999-06-01T00-00-00")}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.now.isValid()) << c.trace;
        EXPECT_EQ(ExpiredRunFolders(names, c.now, c.days, c.runs), c.expired) << c.trace;
    }
}

// The newest runs are those made last: a run whose clock read 1999 made the newest folder, and
// the next run, its clock right, keeps it among the last runs.
TEST(Archive, TheLastRunsAreTheLastMadeWhateverTheirDates) {
    const QStringList names = {QStringLiteral("2026-11-01T08-00-00"),
                               QStringLiteral("1999-06-01T00-00-00"),
                               QStringLiteral("2026-12-01T08-00-00")};
    const QDateTime now = QDateTime::fromString(QStringLiteral("2027-02-01T00:00:00"), Qt::ISODate);
    const QStringList madeInOrder = {QStringLiteral("2026-11-01T08-00-00"),
                                     QStringLiteral("2026-12-01T08-00-00"),
                                     QStringLiteral("1999-06-01T00-00-00")};
    EXPECT_EQ(ExpiredRunFolders(names, now, 30, 1, madeInOrder),
              QStringList(
                  {QStringLiteral("2026-12-01T08-00-00"), QStringLiteral("2026-11-01T08-00-00")}));
    EXPECT_EQ(ExpiredRunFolders(names, now, 30, 2, madeInOrder),
              QStringList{QStringLiteral("2026-11-01T08-00-00")});
    // Folders the list does not name were made before it began.
    EXPECT_EQ(ExpiredRunFolders(names, now, 30, 2, {QStringLiteral("1999-06-01T00-00-00")}),
              QStringList{QStringLiteral("2026-11-01T08-00-00")});
}

TEST(Archive, TheOrderOfRunsIsKeptInTheArchive) {
    QTemporaryDir archive;
    EXPECT_TRUE(ReadRunOrder(archive.path()).isEmpty());
    const QStringList order = {QStringLiteral("2026-11-01T08-00-00"),
                               QStringLiteral("1999-06-01T00-00-00-2")};
    WriteRunOrder(archive.path(), order);
    EXPECT_EQ(ReadRunOrder(archive.path()), order);
}
