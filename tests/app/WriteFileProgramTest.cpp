#include <gtest/gtest.h>

#include <QJsonArray>

#include "ProgramSupport.h"
#include "data/CSV.h"
#include "support/Hex.h"

using namespace tarvonix;
using namespace tarvonix::test;

// A CSV whose lines end in CR alone would read as its header and nothing more: an empty file
// would go to the scales. It is refused, named, before the search and before the folder is
// touched.
TEST(Program, CsvWithCrOnlyLineEndsIsRefusedBeforeAnythingIsTouched) {
    Scale scale(QStringLiteral("127.0.14.1"));
    ASSERT_TRUE(scale.Start());
    QByteArray products = ProductsCsv;
    products.replace("\r\n", "\r");
    const QByteArray messages = "M1;M2\rHello;Day\r";
    for (const auto& [kind, csv] :
         {std::pair{"1", products}, std::pair{"101", products}, std::pair{"5", messages}}) {
        SCOPED_TRACE(kind);
        ProgramFolder folder;
        folder.Write(QStringLiteral("Scales.txt"), scale.Address().toLatin1());
        folder.Write(QStringLiteral("in.csv"), csv);
        folder.Write(QStringLiteral("Transact_old.csv"), "sales");
        const QMap<QString, QByteArray> before = FolderFiles(folder.Path());
        const QString path = folder.File(QStringLiteral("in.csv"));
        const ProgramResult result =
            RunProgram(folder, {QStringLiteral("WRITE"), QString::fromLatin1(kind), path,
                                QStringLiteral("READ"), QStringLiteral("1"), QStringLiteral("0")});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.errors.contains(QLatin1Char('"') + path + QLatin1Char('"')) &&
                    result.errors.contains(QLatin1String(CrOnlyLineEnds)))
            << result.errors.toStdString();
        const QJsonArray errors = result.report.value(QStringLiteral("errors")).toArray();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].toString().contains(path));
        EXPECT_EQ(FolderFiles(folder.Path()), before);
    }
    EXPECT_TRUE(scale.Requests().isEmpty());
}

// A file saved with "," or tabs between its columns is refused as the CR-only one is, saying
// that the separator must be ";".
TEST(Program, CsvWithAnotherSeparatorIsRefusedBeforeAnythingIsTouched) {
    Scale scale(QStringLiteral("127.0.14.2"));
    ASSERT_TRUE(scale.Start());
    QByteArray commas = ProductsCsv;
    commas.replace(';', ',');
    for (const auto& [kind, csv] :
         {std::pair{"1", commas}, std::pair{"5", QByteArray("M1\tM2\r\nHello\tDay\r\n")}}) {
        SCOPED_TRACE(kind);
        ProgramFolder folder;
        folder.Write(QStringLiteral("Scales.txt"), scale.Address().toLatin1());
        folder.Write(QStringLiteral("in.csv"), csv);
        const QMap<QString, QByteArray> before = FolderFiles(folder.Path());
        const QString path = folder.File(QStringLiteral("in.csv"));
        const ProgramResult result =
            RunProgram(folder, {QStringLiteral("WRITE"), QString::fromLatin1(kind), path});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.errors.contains(QLatin1Char('"') + path + QLatin1Char('"')) &&
                    result.errors.contains(QLatin1String("\";\"")))
            << result.errors.toStdString();
        EXPECT_EQ(FolderFiles(folder.Path()), before);
    }
    EXPECT_TRUE(scale.Requests().isEmpty());
}

// A messages file a spreadsheet saved in UTF-8 with quoted cells reaches the scale as typed;
// [Global] CsvQuotes=literal takes every byte as it stands, and a word it does not know stops
// the run before anything is touched.
TEST(Program, SpreadsheetMessagesReachTheScaleAsTyped) {
    Scale scale(QStringLiteral("127.0.14.3"));
    ASSERT_TRUE(scale.Start());
    struct Case {
        const char* name;
        QByteArray settings;
        QByteArray csv;
        int exitCode;
        QByteArray textDat;
    };
    const Case cases[] = {
        {"UTF-8, quoted", "",
         "\xef\xbb\xbf\"1\";\"2\"\r\n\"\xd0\x9f\xd1\x80\xd0\xb8;\xd1\x8f\";\"a\nb\"\r\n;\r\n", 0,
         Hex("01000000 0800 0005 CFF0E83BFF 0D 02000000 0800 000161 0C 000162 0D")},
        {"literal", "[Global]\r\nCsvQuotes=literal\r\n", "M1;M2\r\n\"a;b\";c\r\n", 0,
         Hex("01000000 0500 0002 2261 0D 02000000 0500 0002 6222 0D 03000000 0400 0001 63 0D")},
        {"a word CsvQuotes does not take",
         "[Global]\r\nCsvQuotes=quoted\r\n",
         "M1;M2\r\n\"a;b\";c\r\n",
         2,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(scale.File(QStringLiteral("Text.dat")));
        ProgramFolder folder;
        folder.WriteSettings(c.settings);
        folder.Write(QStringLiteral("Scales.txt"), scale.Address().toLatin1());
        folder.Write(QStringLiteral("in.csv"), c.csv);
        const ProgramResult result = RunProgram(
            folder,
            {QStringLiteral("WRITE"), QStringLiteral("5"), folder.File(QStringLiteral("in.csv"))});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errors.toStdString();
        if (c.exitCode == 0)
            EXPECT_EQ(ReadFile(scale.File(QStringLiteral("Text.dat"))).toHex(' '),
                      c.textDat.toHex(' '));
        else
            EXPECT_FALSE(QFile::exists(scale.File(QStringLiteral("Text.dat"))));
    }
}
