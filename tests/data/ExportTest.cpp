/*
 * Builds binary product and sales files byte by byte, exports them, and compares the CSV with the
 * exact bytes expected. Products.dat becomes Products.csv and stays in place, while Transact.dat
 * becomes a CSV named after the scale and is itself renamed with the same suffix. The two differ
 * in strictness: a bad product record stops the export with an error, a sale with an impossible
 * date still gives its row. Two tests also run the import of Conversions, so that both directions
 * must agree on the record layout.
 */
#include <gtest/gtest.h>

#include <random>

#include "Support.h"
#include "data/Conversions.h"
#include "data/Exports.h"
#include "data/RunError.h"
#include "support/Products.h"

using namespace tarvonix;
using test::Hex;

namespace {

const QByteArray ProductsHeader =
    "PLU;TYPE;LABEL_NUMBER;BARCODE_NUMBER;BARCODE_PREFIX;PRICE;TARE;CODE;BEST_BEFORE;SHELF_LIFE;"
    "CERTIFICATE;GROUP;CENTERING;NAME;CONTENT;INFO_TYPE;INFO\r\n";

// A products record with the given best-before bytes, certificate bytes, info type and texts
// (each text a list of segments joined by its terminators).
QByteArray Record(quint32 plu,
                  const QByteArray& bestBefore = QByteArray(6, '\0'),
                  const QByteArray& certificate = "    ",
                  quint8 infoType = 0,
                  const QByteArray& name = Hex("00 01 41 0D"),
                  quint32 price = 1250) {
    QByteArray r;
    // Lowest byte first: 1250 is stored as E2 04 00 00.
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            r += char((v >> (8 * i)) & 0xFF);
    };
    r += char(0x01);  // centering
    r += char(infoType);
    // Label number 1, barcode number 2 and barcode prefix 3, the "1;2;3" of the expected rows.
    r += Hex("010203");
    // The price is in hundredths, so 1250 is exported as 12,50. Tare 15 and code 1005 follow as
    // plain numbers.
    u32(price);
    u32(15);
    u32(1005);
    r += bestBefore;
    // The shelf life, 10, fills six bytes, which is why its largest value in the round trip below
    // is 281474976710655, or 2^48 - 1.
    r += Hex("0A0000000000");
    r += certificate;
    r += Hex("0700 0000");
    // A segment is one byte, a length, that many characters and a terminator: 0C lets another
    // segment follow, 0D ends the text. So 00 01 41 0D is "A", and 00 00 0D is an empty text, here
    // once for the content and once for the info.
    r += name + Hex("00000D 00000D");
    r += char(0x5A);  // checksum: skipped
    // A length field of 0: the export walks the fields and must not read it.
    return test::ProductRecord(plu, r, 0);
}

class Export : public ::testing::Test {
protected:
    QByteArray ExportProducts(const QByteArray& products,
                              const RegionalSettings& settings = test::RussianSettings()) {
        // Products.dat and Products.csv are written anew on each call, so a test may run many
        // cases in the one folder.
        folder.write(QStringLiteral("Products.dat"), products);
        // The namespace is needed: inside the class the bare name finds this member and not the
        // function under test.
        tarvonix::ExportProducts(folder.path(), settings);
        return folder.read(QStringLiteral("Products.csv"));
    }

    // Gives the text of the error, or "no error". Only RunError is turned into text; any other
    // exception reaches the test and fails it.
    QByteArray ProductsError(const QByteArray& products) {
        try {
            ExportProducts(products);
        } catch (const RunError& e) {
            return e.bytes();
        }
        return "no error";
    }

    test::Folder folder;
};

}  // namespace

TEST_F(Export, ExampleRecordRow) {
    CountingBar bar;
    Conversions conversions(folder.path(), test::RussianSettings(), bar);
    // The fields must be in RowFields before EncodeProductRow is called, as it takes the row from
    // there. It leaves the record in Buffer and returns its length, so only the first n bytes are
    // used.
    SplitFields("5;1;2;3;22;12.50;15;1005;0;0;;7;1;Milk|1L;;0;", conversions.RowFields);
    const size_t n = conversions.EncodeProductRow();
    const QByteArray record(reinterpret_cast<const char*>(conversions.Buffer.data()), qsizetype(n));
    // The row does not come back letter for letter: the price gets the comma of the regional
    // settings, and the bar between the two segments of the name becomes a space.
    EXPECT_EQ(ExportProducts(record),
              ProductsHeader + "5;1;2;3;22;12,50;15;1005;0;0;;7;1;Milk 1L;;0;\r\n");
}

TEST_F(Export, ProductColumns) {
    struct Case {
        QByteArray record;
        QByteArray row;
    };
    // Best-before is year less 2000, month, day, hour, minute, second: 19 06 01 0E 1E 00 is
    // 01.06.2025 14:30:00. A month or day of zero means no date and gives 0, whatever the other
    // bytes hold. Zero bytes in the certificate are dropped, but one in a name is kept. The joins
    // of a text are not alike: after A comes a space, after B a bar and a space.
    const Case cases[] = {
        {Record(1), "1;0;1;2;3;12,50;15;1005;0;10;;7;1;A;;0;"},
        {Record(1, Hex("190601000000")), "1;0;1;2;3;12,50;15;1005;01.06.2025;10;;7;1;A;;0;"},
        {Record(1, Hex("1906010E1E00")),
         "1;0;1;2;3;12,50;15;1005;01.06.2025 14:30:00;10;;7;1;A;;0;"},
        {Record(1, Hex("19000E0E1E00")), "1;0;1;2;3;12,50;15;1005;0;10;;7;1;A;;0;"},
        {Record(1, Hex("FF0D000000FF")), "1;0;1;2;3;12,50;15;1005;0;10;;7;1;A;;0;"},
        {Record(1, {6, '\0'}, Hex("41420043")), "1;0;1;2;3;12,50;15;1005;0;10;ABC;7;1;A;;0;"},
        {Record(1, {6, '\0'}, "    ", 7), "1;0;1;2;3;12,50;15;1005;0;10;;7;1;A;;7;"},
        {Record(1, {6, '\0'}, "    ", 0, Hex("000141 0C 000142 0C 000143 0D")),
         "1;0;1;2;3;12,50;15;1005;0;10;;7;1;A B| C;;0;"},
        {Record(1, {6, '\0'}, "    ", 0, Hex("000100 0D")),
         "1;0;1;2;3;12,50;15;1005;0;10;;7;1;" + QByteArray(1, '\0') + ";;0;"},
        {Record(1, {6, '\0'}, "    ", 0, Hex("00 01 41 0D"), 5),
         "1;0;1;2;3;0,05;15;1005;0;10;;7;1;A;;0;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportProducts(c.record), ProductsHeader + c.row + "\r\n") << c.row.constData();
}

TEST_F(Export, OtherRegionalSettings) {
    // The record is the one exported above as 12,50 and 01.06.2025 14:30:00; only the settings
    // differ.
    EXPECT_EQ(ExportProducts(Record(1, Hex("1906010E1E00")), test::DotSettings()),
              ProductsHeader + "1;0;1;2;3;12.50;15;1005;06/01/2025 2:30:00 PM;10;;7;1;A;;0;\r\n");
}

TEST_F(Export, PluZeroGivesNoRow) {
    // The record with PLU 0 must still be walked to its end, or the start of the next one would
    // not be found.
    EXPECT_EQ(ExportProducts(Record(0) + Record(2)),
              ProductsHeader + "2;0;1;2;3;12,50;15;1005;0;10;;7;1;A;;0;\r\n");
    EXPECT_EQ(ExportProducts({}), ProductsHeader);
}

TEST_F(Export, ProductErrors) {
    const QByteArray good = Record(1);
    struct Case {
        QByteArray products;
        QByteArray error;
    };
    // Numbers are held to the signed 32-bit range, so 0x80000000, one above 2147483647, overflows.
    // The length 5 in a name takes in the bytes after "A", and the walk then runs past the end.
    // Month 13 with day 1 is an error, unlike the month 13 with day 0 above, which counts as no
    // date.
    const Case cases[] = {
        {good + good.left(20), "Read beyond end of file"},
        {good + Record(1, {6, '\0'}, "    ", 0, Hex("00 05 41 0D")), "Read beyond end of file"},
        {Record(0x80000000u), "Integer overflow"},
        {Record(1, {6, '\0'}, "    ", 0, Hex("00 01 41 0D"), 0xFFFFFFFFu), "Integer overflow"},
        {Record(1, Hex("190D01000000")), "''2025-13-1 0:0:0'' is not a valid date and time"},
        {Record(1, Hex("190101180000")), "''2025-1-1 24:0:0'' is not a valid date and time"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProductsError(c.products), c.error) << c.products.toHex(' ').constData();
    // The rows before the fault stay written.
    EXPECT_EQ(folder.read(QStringLiteral("Products.csv")), ProductsHeader);
    // Here a whole record stands before the cut one, so its row is in the file; in the last case
    // of the table the first record failed and left the header alone.
    ProductsError(good + good.left(20));
    EXPECT_EQ(folder.read(QStringLiteral("Products.csv")),
              ProductsHeader + "1;0;1;2;3;12,50;15;1005;0;10;;7;1;A;;0;\r\n");
}

TEST_F(Export, MissingProductsFileMakesNoCsv) {
    // The source is opened before the CSV is made, so a missing one leaves no empty Products.csv
    // behind.
    EXPECT_THROW(tarvonix::ExportProducts(folder.path(), test::RussianSettings()), FileError);
    EXPECT_TRUE(folder.names().isEmpty());
}

TEST_F(Export, ReadsAFileOfAnotherCase) {
    // Names are matched without regard to case, which matters on file systems that tell
    // products.DAT from Products.dat.
    folder.write(QStringLiteral("products.DAT"), Record(3));
    tarvonix::ExportProducts(folder.path(), test::RussianSettings());
    EXPECT_TRUE(folder.read(QStringLiteral("Products.csv"))
                    .endsWith("\r\n3;0;1;2;3;12,50;15;1005;0;10;;7;1;A;;0;\r\n"));
}

TEST_F(Export, ImportExportImportGivesTheSameBytes) {
    const QByteArray csv = test::Lines(
        {"header",
         "17;1;2;3;4;0,99;100;2000;31.12.2025 23:59:58;7;CERT;65535;0;Хлеб белый;Мука;1;Info",
         "18;0;0;0;0;1234,5;0;0;01.01.2030;0;;0;1;Name;;0;",
         "0;0;255;255;255;21474836,47;0;0;0;"
         "281474976710655;    ;1;1;N;C;0;I"});
    CountingBar bar;
    Conversions first(folder.path(), test::RussianSettings(), bar);
    first.ImportProducts(folder.write(QStringLiteral("in.csv"), csv),
                         QStringLiteral("products.dat"));
    const QByteArray products = folder.read(QStringLiteral("products.dat"));
    tarvonix::ExportProducts(folder.path(), test::RussianSettings());
    const QByteArray exported = folder.read(QStringLiteral("Products.csv"));

    // A second object, so that nothing left from the first import can make the files match. The
    // records are compared and not the CSV texts, since the export has its own spelling: 1234,5
    // comes back as 1234,50.
    Conversions second(folder.path(), test::RussianSettings(), bar);
    second.ImportProducts(folder.file(QStringLiteral("Products.csv")), QStringLiteral("again.dat"));
    EXPECT_EQ(folder.read(QStringLiteral("again.dat")).toHex(' '), products.toHex(' '));
}

namespace {

QByteArray Sale(quint32 number,
                quint8 flags,
                const QByteArray& when,
                quint32 price,
                quint32 quantity) {
    // A sale is always 50 bytes, and those not set below stay zero.
    QByteArray s(50, '\0');
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            s[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    put32(0, number);
    // Only the bit of value 2 counts: with it the sale is of type 1 and its quantity is a plain
    // number. 0xFD sets every other bit and still gives type 0.
    s[6] = char(flags);
    s.replace(8, 6, when);
    put32(14, 42);
    // The first three bytes are shown in hex, the last two as a number of six digits, low byte
    // first: 39 30 is 0x3039 = 12345, so the column reads 0A1B2C012345.
    s.replace(18, 5, Hex("0A1B2C3930"));
    s[23] = 3;
    put32(24, 1005);
    put32(28, price);
    put32(32, quantity);
    return s;
}

}  // namespace

TEST_F(Export, TransactionRows) {
    const QByteArray header =
        "Number;DateTime;GroupNumber;Scales;Operator;PLU;Type;Price;Weight\r\n";
    struct Case {
        QByteArray sale;
        QByteArray row;
    };
    // A quantity by weight has three decimals, so 1005 is 1,005. Month 0, month 13 and hour 24
    // (0x18) all give a date of 0 without an error. Price and quantity use the full unsigned range
    // here: 0xFFFFFFFF is 42949672,95, where a product price of that size overflows.
    const Case cases[] = {
        {Sale(7, 0, Hex("190601 0E1E05"), 12345, 1005),
         "7;01.06.2025 14:30:05;42;0A1B2C012345;3;1005;0;123,45;1,005;"},
        {Sale(8, 2, Hex("0A0305 000000"), 5, 3), "8;05.03.2010;42;0A1B2C012345;3;1005;1;0,05;3;"},
        {Sale(9, 0, Hex("0A0005 0E1E05"), 100, 999), "9;0;42;0A1B2C012345;3;1005;0;1,00;0,999;"},
        {Sale(10, 0xFD, Hex("0A0D05 000000"), 0, 1000),
         "10;0;42;0A1B2C012345;3;1005;0;0,00;1,000;"},
        {Sale(0xFFFFFFFFu, 0, Hex("0A0101 180000"), 0xFFFFFFFFu, 0x80000000u),
         "4294967295;0;42;0A1B2C012345;3;1005;0;42949672,95;2147483,648;"},
    };
    for (const auto& c : cases) {
        // A folder for each case: the suffix is the same, and the renamed file of one case would
        // block the rename of the next.
        test::Folder f;
        f.write(QStringLiteral("Transact.dat"),
                c.sale + c.sale.left(30));  // a partial sale at the end
        ExportTransactions(f.path(), QStringLiteral("10.0.0.5"), test::RussianSettings());
        EXPECT_EQ(f.read(QStringLiteral("Transact10.0.0.5.csv")), header + c.row + "\r\n")
            << c.row.constData();
        EXPECT_EQ(f.names(), QStringList({QStringLiteral("Transact10.0.0.5.csv"),
                                          QStringLiteral("Transact10.0.0.5.dat")}));
    }
}

TEST_F(Export, TransactionsRenameNeverReplaces) {
    folder.write(QStringLiteral("Transact.dat"), {});
    ExportTransactions(folder.path(), QStringLiteral("COM2 (ДЛН)"), test::RussianSettings());
    EXPECT_EQ(folder.read(QStringLiteral("TransactCOM2 (ДЛН).csv")),
              "Number;DateTime;GroupNumber;Scales;Operator;PLU;Type;Price;Weight\r\n");

    // A failed rename is an error of that scale, not of the disk: the job goes on with the others.
    const auto renameError = [](const QString& working) -> QString {
        // The prefix sets a FileError apart from the texts expected below, so the test fails if
        // the rename is reported as that type, even with the right message.
        try {
            ExportTransactions(working, QStringLiteral("COM2 (ДЛН)"), test::RussianSettings());
        } catch (const FileError& e) {
            return QStringLiteral("FileError: ") + e.text();
        } catch (const RunError& e) {
            return e.text();
        }
        return QStringLiteral("no error");
    };
    folder.write(QStringLiteral("TRANSACT.DAT"), Sale(1, 0, Hex("000000000000"), 1, 1));
    // The first export left a .dat of that name. The new sales must stay where they are and the
    // earlier file must keep its content, here none.
    EXPECT_EQ(renameError(folder.path()),
              QStringLiteral("\"Transact.dat\" cannot be renamed to \"TransactCOM2 (ДЛН).dat\": "
                             "a file of that name exists"));
    EXPECT_TRUE(folder.exists(QStringLiteral("TRANSACT.DAT")));
    EXPECT_EQ(folder.read(QStringLiteral("TransactCOM2 (ДЛН).dat")), QByteArray());

    test::Folder empty;
    EXPECT_EQ(renameError(empty.path()),
              QStringLiteral("\"Transact.dat\" cannot be renamed to \"TransactCOM2 (ДЛН).dat\": "
                             "File not found"));
    EXPECT_TRUE(empty.names().isEmpty());
}

TEST_F(Export, TransactionSuffixStaysInTheFolder) {
    folder.write(QStringLiteral("transact.dat"), {});
    ExportTransactions(folder.path(), QStringLiteral("../x/y\\z\n"), test::RussianSettings());
    EXPECT_TRUE(folder.exists(QStringLiteral("Transact.._x_y_z_.csv")));
    EXPECT_EQ(SafeFileNamePart(QStringLiteral("192.168.1.20")), QStringLiteral("192.168.1.20"));
}

TEST_F(Export, AnyBytesEndNormallyOrWithAnError)
{
    // The fixed seed repeats the same sequence on every run, so a failing round can be run again.
    std::mt19937 random(2026);
    const QByteArray valid = Record(1, Hex("1906010E1E00")) + Record(2);
    for (int round = 0; round < 500; ++round) {
        QByteArray bytes = valid.left(std::uniform_int_distribution<int>(0, int(valid.size()))(random));
        // Between 0 and 5 bytes are changed, by the round number. The check for empty comes first
        // because the range of positions would otherwise end at -1.
        for (int flips = round % 6; flips > 0 && !bytes.isEmpty(); --flips)
            bytes[std::uniform_int_distribution<int>(0, int(bytes.size()) - 1)(random)] =
                char(random());
        try {
            ExportProducts(bytes);
        } catch (const RunError&) {
        }
        const QByteArray csv = folder.read(QStringLiteral("Products.csv"));
        // Wherever the export stopped, the file must hold the header and end on a whole line, with
        // no half-written row.
        EXPECT_TRUE(csv.startsWith(ProductsHeader) && csv.endsWith("\r\n")) << bytes.toHex().constData();

        folder.write(QStringLiteral("Transact.dat"), bytes);
        // All rounds share one folder, and the rename refuses a name already taken, so each round
        // needs its own suffix.
        const QString suffix = QString::number(round);
        // Stands outside the try block: a sales file of any bytes has to be exported without an
        // error.
        ExportTransactions(folder.path(), suffix, test::RussianSettings());
        const QByteArray sales = folder.read(QStringLiteral("Transact") + suffix + QStringLiteral(".csv"));
        // One line for the header and one for each full 50 bytes; a rest is dropped. A file of 120
        // bytes gives 1 + 2 = 3 lines.
        EXPECT_EQ(sales.count("\r\n"), 1 + bytes.size() / 50);
    }
}
