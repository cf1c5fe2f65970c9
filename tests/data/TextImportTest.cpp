/*
 * Imports small message CSVs and compares the resulting text.dat byte by byte. Import writes
 * messages.csv into the test's folder and hands its path to ImportTexts; TextDat reads back what
 * that left. One Conversions serves a whole test, so repeated imports also show that nothing from
 * an earlier one leaks into the next.
 */
#include <gtest/gtest.h>

#include "Support.h"
#include "data/Conversions.h"
#include "data/RunError.h"

using namespace tarvonix;
using test::Hex;

namespace {

class TextImport : public ::testing::Test {
protected:
    void Import(const QByteArray& csv) {
        conversions.ImportTexts(folder.write(QStringLiteral("messages.csv"), csv));
    }
    QByteArray TextDat() const { return folder.read(QStringLiteral("text.dat")); }

    test::Folder folder;
    CountingBar bar;
    // Must stay below folder and bar: members are initialized in the order they are declared, and
    // this one takes both.
    Conversions conversions{folder.path(), test::RussianSettings(), bar};
};

}  // namespace

TEST_F(TextImport, ExampleRow) {
    Import(test::Lines({"M1;M2;M3", "Hello;Good|day;"}));
    // A record is a 4-byte number and a 2-byte length, low byte first, then the lines. Message 2
    // has 2+4+1 bytes for "Good" and 2+3+1 for "day", 13 or 0D00; "|" became 0C, and 0D ends the
    // message.
    EXPECT_EQ(TextDat().toHex(' '), Hex("01000000 0800 00 05 48656C6C6F 0D"
                                        "02000000 0D00 00 04 476F6F64 0C 00 03 646179 0D"
                                        "03000000 0300 00 00 0D")
                                        .toHex(' '));
    // Progress counts the characters of the two CSV lines without their CR LF.
    EXPECT_EQ(bar.PartsComplete(), 8 + 15);
}

TEST_F(TextImport, LastRowWinsAndABlankRowIsSkipped) {
    struct Case {
        const char* name;
        QByteArray csv;
        QByteArray textDat;
    };
    const Case cases[] = {
        {"the last row wins", test::Lines({"M1", "first", "second"}),
         Hex("01000000 0900 0006") + "second" + Hex("0D")},
        {"an empty message", test::Lines({"M1;M2", ";x"}),
         Hex("01000000 0300 00000D 02000000 0400 0001") + "x" + Hex("0D")},
        // A spreadsheet's empty row would wipe out the messages before it.
        {"a blank row is skipped", test::Lines({"M1", "first", ";;", "", " "}),
         Hex("01000000 0800 0005") + "first" + Hex("0D")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Import(c.csv);
        EXPECT_EQ(TextDat(), c.textDat);
    }
}

TEST_F(TextImport, NoDataRowsMakeNoFile) {
    for (const QByteArray& csv : {QByteArray(), QByteArray("M1;M2\r\n")}) {
        Import(csv);
        EXPECT_FALSE(folder.exists(QStringLiteral("text.dat")));
        // The log holds the size of the latest CSV alone, "0" and then "7", so each import starts
        // it anew.
        EXPECT_EQ(folder.read(QStringLiteral("convert.log")),
                  QByteArray::number(csv.size()) + "\r\n");
    }
}

TEST_F(TextImport, CrOnlyLineEndsAreAnErrorThatNamesTheFile) {
    try {
        Import("M1;M2\rHello;Day\r");
        FAIL() << "no error";
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(), CrOnlyLineEnds);
        EXPECT_TRUE(e.DetailedText().contains(folder.file(QStringLiteral("messages.csv"))))
            << e.DetailedText().toStdString();
    }
    EXPECT_FALSE(folder.exists(QStringLiteral("text.dat")));
}

TEST_F(TextImport, LineLengthLimit) {
    // A line's length is one byte, so 255 is the longest that fits.
    Import(test::Lines({"M1", std::string(255, 'a').c_str()}));
    EXPECT_EQ(TextDat().size(), 6 + 3 + 255);
    try {
        Import(test::Lines({"M1", ("ok;" + std::string(256, 'a')).c_str()}));
        FAIL() << "no error";
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(), RangeCheckError);
    }
    // The row's earlier messages stay.
    EXPECT_EQ(TextDat(), Hex("01000000 0500 0002") + "ok" + Hex("0D"));
}
