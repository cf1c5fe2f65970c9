#include <gtest/gtest.h>

#include <QSet>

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
