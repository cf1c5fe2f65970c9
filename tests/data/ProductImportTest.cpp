/*
 * Pins down the byte layout of product records, how a CSV becomes a file of them, and how such a
 * file is split back into records. The fixture works at two levels over one Conversions object:
 * Encode splits a single row and returns its record or its error text, while Import writes in.csv
 * to a temporary folder, converts it and reads the output back. Numbering of rows without a PLU
 * lives in that object, so it carries on between imports of one test but starts afresh in the
 * next. The record walk at the end needs no fixture, just bytes and a file holding the same bytes.
 */
#include <gtest/gtest.h>

#include "Support.h"
#include "data/Conversions.h"
#include "data/ProductRecord.h"
#include "data/RunError.h"

using namespace tarvonix;
using test::Folder;
using test::Hex;

namespace {

const char* const Header =
    "PLU;TYPE;LABEL_NUMBER;BARCODE_NUMBER;BARCODE_PREFIX;PRICE;TARE;CODE;BEST_BEFORE;SHELF_LIFE;"
    "CERTIFICATE;GROUP;CENTERING;NAME;CONTENT;INFO_TYPE;INFO";
// TYPE 1 and CENTERING 1 give the flags byte 03, the prefix 22 is hex 16, the price 12.50 is kept
// as 1250 (E2040000), and "|" splits the name into two lines.
const char* const MilkRow = "5;1;2;3;22;12.50;15;1005;0;0;;7;1;Milk|1L;;0;";

// The length 0x38 is 56, the bytes after the six-byte head, so the record has 62. Each text line
// is 00, its length and its bytes, closed by 0C when another line follows and by 0D at the end of
// the text.
QByteArray MilkRecord() {
    QByteArray r = Hex("05000000380003000203 16E2040000 0F000000 ED030000") + QByteArray(12, '\0') +
                   Hex("20202020 07000000 00044D696C6B0C0002314C0D 00000D00000D");
    // The last byte is the low byte of the sum of all bytes before it, the head included.
    unsigned sum = 0;
    for (char c : r)
        sum += quint8(c);
    return r + char(sum & 0xFF);
}

// A row of the 17 columns with `changes` put in at their 1-based column positions.
std::string Row(std::initializer_list<std::pair<int, const char*>> changes) {
    // PRICE and NAME are filled because an empty price is an error and a one-letter name gives a
    // record of 54 bytes, the stride AutoPluTakesNumbersNoRowGives relies on. Positions must lie
    // in 1 to 17.
    std::vector<std::string> columns = {"1", "0", "0", "0", "0", "1", "0", "0", "0",
                                        "0", "",  "0", "0", "N", "",  "0", ""};
    for (const auto& [position, text] : changes)
        columns[size_t(position - 1)] = text;
    std::string row;
    for (size_t i = 0; i < columns.size(); ++i)
        row += (i ? ";" : "") + columns[i];
    return row;
}

class ProductImport : public ::testing::Test {
protected:
    // The record of one data row, or the error text it raises.
    QByteArray Encode(const std::string& row) {
        // A record and an error come back as the same type, so tables of cases can compare either
        // one directly. Only the first n bytes of the buffer belong to this row.
        SplitFields(row, conversions.RowFields);
        try {
            const size_t n = conversions.EncodeProductRow();
            return QByteArray(reinterpret_cast<const char*>(conversions.Buffer.data()),
                              qsizetype(n));
        } catch (const RunError& e) {
            return "error: " + e.bytes();
        }
    }

    // When the conversion throws, the read is not reached; tests of failures read the output
    // themselves after catching the error.
    QByteArray Import(const QByteArray& csv,
                      const QString& output = QStringLiteral("products.dat")) {
        const QString path = folder.write(QStringLiteral("in.csv"), csv);
        conversions.ImportProducts(path, output);
        return folder.read(output);
    }

    // The order of these members matters: conversions is built from the folder's path and the bar,
    // so both must be declared, and thus constructed, before it.
    test::Folder folder;
    CountingBar bar;
    Conversions conversions{folder.path(), test::RussianSettings(), bar};
};

}  // namespace

TEST_F(ProductImport, ExampleRecordByteForByte) {
    const QByteArray record = Encode(MilkRow);
    EXPECT_EQ(record.size(), 62);
    EXPECT_EQ(record.toHex(' '), MilkRecord().toHex(' '));
}

// 43 fixed bytes, three empty texts of 3 bytes each and the checksum make 53; the length field
// says 47 (2F00), which leaves out the head.
TEST_F(ProductImport, EmptyTextsGiveTheShortestRecord) {
    const QByteArray record = Encode(Row({{14, ""}}));
    ASSERT_EQ(record.size(), 53);
    EXPECT_EQ(record.mid(4, 2), Hex("2F00"));
    EXPECT_EQ(record.mid(43, 9), Hex("00000D00000D00000D"));
}

TEST_F(ProductImport, Columns) {
    struct Case {
        std::string row;
        int offset;
        QByteArray bytes;
    };
    // Flags take exactly "1": " 1", "01" and "true" count as unset. The price accepts a comma or a
    // point and drops its sign, so -3.20 is 320 (40010000). Numbers that do not parse become 0,
    // and "$10" is hex. GROUP keeps its low 16 bits, so 65537 is 1. Dates are year without
    // century, month, day, hour, minute, second: 1999 is 63. A CERTIFICATE not exactly four
    // characters long becomes four blanks.
    const Case cases[] = {
        {Row({{2, "1"}, {13, "1"}}), 6, Hex("03")},
        {Row({{2, "1"}}), 6, Hex("02")},
        {Row({{2, "true"}, {13, " 1"}}), 6, Hex("00")},
        {Row({{2, "01"}}), 6, Hex("00")},
        {Row({{16, "1"}}), 7, Hex("01")},
        {Row({{16, "7"}}), 7, Hex("00")},
        {Row({{3, "255"}, {4, "$10"}, {5, "x"}}), 8, Hex("ff1000")},
        {Row({{6, "12,5"}}), 11, Hex("e2040000")},
        {Row({{6, "-3.20"}}), 11, Hex("40010000")},
        {Row({{7, "-256"}}), 15, Hex("00ffffff")},
        {Row({{8, "12 "}}), 19, Hex("00000000")},
        {Row({{9, "01.06.1999"}}), 23, Hex("630601000000")},
        {Row({{9, "01.06.2025 14:30:05"}}), 23, Hex("1906010e1e05")},
        {Row({{9, "1.6.25 14:30"}}), 23, Hex("190601 0e1e00")},
        {Row({{9, " 01.06.2025"}}), 23, Hex("000000000000")},
        {Row({{9, ""}}), 23, Hex("000000000000")},
        {Row({{10, "281474976710655"}}), 29, Hex("ffffffffffff")},
        {Row({{10, "nope"}}), 29, Hex("000000000000")},
        {Row({{11, "ABCD"}}), 35, Hex("41424344")},
        {Row({{11, "ABC"}}), 35, Hex("20202020")},
        {Row({{11, "ABCDE"}}), 35, Hex("20202020")},
        {Row({{12, "65537"}}), 39, Hex("0100")},
        {Row({{12, "-256"}}), 39, Hex("00ff")},
    };
    for (const auto& c : cases) {
        const QByteArray record = Encode(c.row);
        EXPECT_EQ(record.mid(c.offset, c.bytes.size()).toHex(' '), c.bytes.toHex(' ')) << c.row;
    }
}

TEST_F(ProductImport, Errors) {
    struct Case {
        std::string row;
        QByteArray error;
    };
    const std::string longLine(256, 'a');
    // Sixteen lines of 255 take 16 * 258 = 4128 bytes, more than a whole record may have, though
    // each line alone is allowed.
    const std::string manyLines = [] {
        std::string text(255, 'a');
        for (int i = 0; i < 15; ++i)
            text += "|" + std::string(255, 'a');
        return text;
    }();
    // The index is zero-based and names the first field missed in reading order, not the lowest
    // one: with 13 fields, 13 is missing too, yet 15 is reported, since INFO_TYPE is needed for
    // the byte after the flags. The largest SHELF_LIFE is 2^48 - 1, so 281474976710656 fails. The
    // price error shows "1,234,50" because the point is turned into the decimal comma before
    // parsing.
    const Case cases[] = {
        {"", "List index out of bounds (12)"},
        {"1;2;3;4;5;6;7;8;9;10;11;12", "List index out of bounds (12)"},
        {"1;2;3;4;5;6;7;8;9;10;11;12;13", "List index out of bounds (15)"},
        {"1;0;0;0;0;1;0;0;0;0;;0;0;N;", "List index out of bounds (15)"},
        {"1;0;0;0;0;1;0;0;0;0;;0;0;N;;0", "List index out of bounds (16)"},
        {Row({{3, "256"}}), "Range check error"},
        {Row({{5, "-1"}}), "Range check error"},
        {Row({{7, "-1"}}), "Range check error"},
        {Row({{12, "-1"}}), "Range check error"},
        {Row({{10, "281474976710656"}}), "Range check error"},
        {Row({{10, "-1"}}), "Range check error"},
        {Row({{14, longLine.c_str()}}), "Range check error"},
        {Row({{14, manyLines.c_str()}}), "Range check error"},
        {Row({{6, "1,234.50"}}), "'1,234,50' is not a valid floating point value"},
        {Row({{6, ""}}), "'' is not a valid floating point value"},
        {Row({{9, "31.02.2025"}}), "'31.02.2025' is not a valid date and time"},
        {Row({{9, "2025-06-01"}}), "'2025-06-01' is not a valid date and time"},
        {Row({{9, "01.06.2025 25:00"}}), "'01.06.2025 25:00' is not a valid date and time"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encode(c.row), "error: " + c.error) << c.row;
}

TEST_F(ProductImport, LongestLineAndRecordFit) {
    // 255 is the most a one-byte length can hold; the 53 bytes of an empty record already include
    // this line's 3 bytes of framing.
    const std::string line(255, 'a');
    EXPECT_EQ(Encode(Row({{14, line.c_str()}})).size(), 53 + 255);
    // 43 + name + 2 empty texts (6) + checksum = 4097 with a name of 15 full lines + one of 162.
    std::string name(255, 'a');
    for (int i = 0; i < 14; ++i)
        name += "|" + std::string(255, 'a');
    // The 15 full lines take 15 * 258 = 3870 bytes, which leaves 177 for the last: 174 letters and
    // 3 of framing. One letter more passes the limit of 4097.
    name += "|" + std::string(4097 - 43 - 6 - 1 - 15 * 258 - 3, 'a');
    EXPECT_EQ(Encode(Row({{14, name.c_str()}})).size(), 4097);
    EXPECT_EQ(Encode(Row({{14, (name + "a").c_str()}})), "error: Range check error");
}

// A number of its own for every row without a usable PLU, never one another row of the file gives,
// running on across the conversions of the run. Adding to a scale's products, which the program
// cannot see, such a row could replace any product: it is refused.
TEST_F(ProductImport, AutoPluTakesNumbersNoRowGives) {
    // The rows come out as 1, 3, 2, 4, 5. The second row skips 2 although the row giving it comes
    // later, so the numbers in the file must be known before the first one is handed out.
    Import(test::Lines({Header, Row({{1, ""}}).c_str(), Row({{1, "0"}}).c_str(),
                        Row({{1, "2"}}).c_str(), Row({{1, "-5"}}).c_str(),
                        Row({{1, "abc"}}).c_str()}));
    const QByteArray products = folder.read(QStringLiteral("products.dat"));
    ASSERT_EQ(products.size(), 5 * 54);
    const QByteArray expected[] = {Hex("01000000"), Hex("03000000"), Hex("02000000"),
                                   Hex("04000000"), Hex("05000000")};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(products.mid(i * 54, 4), expected[i]) << i;

    // Numbering resumes after 5; 6 is given by the second row, so the first gets 7.
    const QByteArray more =
        Import(test::Lines({Header, Row({{1, ""}}).c_str(), Row({{1, "6"}}).c_str()}));
    EXPECT_EQ(more.left(4), Hex("07000000"));

    // Without quoting shown, "9" is no number: its number is one no other row gives.
    const QByteArray literal = Import(test::Lines(
        {Header, Row({{1, "8"}}).c_str(), Row({{1, "\"9\""}}).c_str(), Row({{1, "9"}}).c_str()}));
    EXPECT_EQ(literal.mid(54, 4), Hex("0a000000"));

    // The header counts as row 1, so the row without a PLU is row 3. The record of row 2 is
    // already in products.add and stays there.
    try {
        Import(test::Lines({Header, Row({{1, "8"}}).c_str(), Row({{1, ""}}).c_str()}),
               QStringLiteral("products.add"));
        FAIL() << "no error";
    } catch (const RunError& e) {
        EXPECT_TRUE(test::NamesPlace(e.Context().Logged(), folder.file(QStringLiteral("in.csv")), 3,
                                     QStringLiteral("PLU")))
            << e.Context().Logged().toStdString();
    }
    EXPECT_EQ(folder.read(QStringLiteral("products.add")).left(4), Hex("08000000"));
}

TEST_F(ProductImport, FileWithProgressAndConvertLog) {
    // The line ends are LF, CR LF and none, and the last row is still converted. convert.log gets
    // the size of the whole file, while the bar counts the lines without their ends, 3 bytes fewer
    // here.
    const QByteArray csv = QByteArray(Header) + "\n" + MilkRow + "\r\n" + MilkRow;
    EXPECT_EQ(Import(csv), MilkRecord() + MilkRecord());
    EXPECT_EQ(folder.read(QStringLiteral("convert.log")), QByteArray::number(csv.size()) + "\r\n");
    EXPECT_EQ(bar.PartsComplete(), qint64(strlen(Header) + 2 * strlen(MilkRow)));
}

// An empty CSV still creates the output file, with no records in it.
TEST_F(ProductImport, EmptyAndHeaderOnlyFiles) {
    EXPECT_EQ(Import(""), QByteArray());
    EXPECT_TRUE(folder.exists(QStringLiteral("products.dat")));
    EXPECT_EQ(folder.read(QStringLiteral("convert.log")), "0\r\n");
    EXPECT_EQ(Import(QByteArray(Header) + "\r\n"), QByteArray());
}

// Records are not rolled back on a failure, and convert.log holds the full size of the CSV even
// so.
TEST_F(ProductImport, FailingRowKeepsTheRecordsBefore) {
    const QByteArray csv = test::Lines({Header, MilkRow, MilkRow, "1;2;3"});
    try {
        Import(csv);
        FAIL() << "no error";
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (12)");
    }
    EXPECT_EQ(folder.read(QStringLiteral("products.dat")), MilkRecord() + MilkRecord());
    EXPECT_EQ(folder.read(QStringLiteral("convert.log")), QByteArray::number(csv.size()) + "\r\n");
}

// The old "123" must be gone, so a failed run does not leave the size of an earlier one behind.
TEST_F(ProductImport, MissingCsvFailsAfterEmptyingConvertLog) {
    folder.write(QStringLiteral("convert.log"), "123\r\n");
    EXPECT_THROW(conversions.ImportProducts(folder.file(QStringLiteral("none.csv")),
                                            QStringLiteral("products.dat")),
                 RunError);
    EXPECT_EQ(folder.read(QStringLiteral("convert.log")), QByteArray());
}

// Such a file would read as a header alone: an empty products file would go to the scales.
TEST_F(ProductImport, CrOnlyLineEndsAreAnErrorThatNamesTheFile) {
    const QString path =
        folder.write(QStringLiteral("in.csv"), QByteArray(Header) + "\r" + MilkRow + "\r");
    try {
        conversions.ImportProducts(path, QStringLiteral("products.dat"));
        FAIL() << "no error";
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(), CrOnlyLineEnds);
        EXPECT_TRUE(e.DetailedText().contains(path)) << e.DetailedText().toStdString();
    }
    EXPECT_FALSE(folder.exists(QStringLiteral("products.dat")));
}

// The existing file is reused under its own spelling; on a case-sensitive file system a second
// products.dat would otherwise appear beside it.
TEST_F(ProductImport, WritesOverAFileOfAnotherCase) {
    folder.write(QStringLiteral("Products.dat"), "old contents");
    Import(test::Lines({Header, MilkRow}));
    EXPECT_EQ(folder.names(),
              QStringList({QStringLiteral("Products.dat"), QStringLiteral("convert.log"),
                           QStringLiteral("in.csv")}));
    EXPECT_EQ(folder.read(QStringLiteral("Products.dat")), MilkRecord());
}

TEST_F(ProductImport, TextsPassAsBytes) {
    // Windows-1251 "Молоко" goes into the record unchanged.
    const QByteArray name = Hex("CCEEEBEEEAEE");
    // The name's bytes start at 45, after the 43 fixed bytes and the 2 that open its first line.
    const QByteArray record = Encode(Row({{14, name.constData()}}));
    EXPECT_EQ(record.mid(45, 6), name);
}

// A record is a six-byte head whose last two bytes count, little-endian, the bytes after it. The
// walk over bytes in memory and the count over a file agree on where the whole records end.
TEST(RecordWalk, WholeRecordsAndWhereTheBytesEndInsideOne) {
    // In "0100000002000A0B" the count 0200 is 2, so the record is 6 + 2 = 8 bytes long. A cut-off
    // tail sets cutShort but does not discard the whole records before it.
    const struct {
        const char* hex;
        QList<qsizetype> lengths;
        bool cutShort;
    } cases[] = {
        {"", {}, false},
        {"010000000000", {6}, false},      // no bytes after the head
        {"0100000002000A0B", {8}, false},  // two after it
        {"01000000010041"
         "020000000000",
         {7, 6},
         false},                          // two records
        {"0100000000000100", {6}, true},  // a short head after a record
        {"010000", {}, true},             // a short head alone
        {"01000000030041", {}, true},     // three named, one there
        {"010000000000"
         "0200000002000A",
         {6},
         true},                        // the second one's length past the end
        {"01000000000100", {}, true},  // 256 named: the high byte counts
    };
    Folder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        const QByteArray bytes = Hex(c.hex);
        const RecordScan scan = ScanRecords(bytes);
        QList<qsizetype> lengths;
        qsizetype at = 0;
        for (const QByteArrayView record : scan.records) {
            // The records are views into the scanned bytes, lying end to end from the start, so
            // those bytes must outlive the scan.
            EXPECT_EQ(record.data(), bytes.constData() + at);
            lengths << record.size();
            at += record.size();
        }
        EXPECT_EQ(lengths, c.lengths);
        EXPECT_EQ(scan.cutShort, c.cutShort);
        EXPECT_EQ(CountWholeRecords(folder.write(QStringLiteral("records.add"), bytes)),
                  c.lengths.size());
    }
}
