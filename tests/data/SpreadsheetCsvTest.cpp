#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "Support.h"
#include "data/CSV.h"
#include "data/Conversions.h"
#include "data/RunError.h"
#include "data/Windows1251.h"

using namespace tarvonix;

// Tables typed in a spreadsheet and saved as CSV the ways a Russian office saves them arrive in
// the scale's files as typed. The files are written here as LibreOffice, Gnumeric and Python's csv
// module write them, since none of those programs is at hand in a test.
namespace {

using Table = std::vector<std::vector<QString>>;

// How one program writes a table.
struct Dialect {
    const char* name;
    // Whether the cell at `column` (the header's when `header`) is put in quotes.
    std::function<bool(size_t column, const QString& cell, bool header)> quoted;
    bool utf8 = false;
    bool bom = false;
    const char* lineEnd = "\n";
    bool blankRow = false;  // an empty row after the first data row
};

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

bool NeedsQuotes(const QString& cell) {
    return cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char(';')) ||
           cell.contains(QLatin1Char('\n'));
}

QByteArray Written(const Table& table, const Dialect& dialect) {
    QString text;
    for (size_t r = 0; r < table.size(); ++r) {
        QStringList cells;
        for (size_t c = 0; c < table[r].size(); ++c) {
            QString cell = table[r][c];
            if (dialect.quoted(c, cell, r == 0))
                cell = QLatin1Char('"') + cell.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                       QLatin1Char('"');
            cells << cell;
        }
        text += cells.join(QLatin1Char(';')) + QLatin1String(dialect.lineEnd);
        if (dialect.blankRow && r == 1)
            text += QString(qsizetype(table[r].size() - 1), QLatin1Char(';')) +
                    QLatin1String(dialect.lineEnd);
    }
    if (!dialect.utf8)
        return ToWindows1251(text);
    return (dialect.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
}

// Text cells as LibreOffice's "quote all text cells" has them: every cell but numbers and empty
// ones, and every name of the header.
std::function<bool(size_t, const QString&, bool)> AllTextCells(std::vector<size_t> textColumns) {
    return [textColumns](size_t column, const QString& cell, bool header) {
        return header || NeedsQuotes(cell) ||
               (!cell.isEmpty() &&
                std::find(textColumns.begin(), textColumns.end(), column) != textColumns.end());
    };
}

const auto AsNeeded = [](size_t, const QString& cell, bool) { return NeedsQuotes(cell); };

const QString NoBreakSpace = QString(QChar(0x00A0));
const QString NarrowNoBreakSpace = QString(QChar(0x202F));

QStringList HeaderNames() {
    return QStringLiteral(
               "PLU;TYPE;LABEL_NUMBER;BARCODE_NUMBER;BARCODE_PREFIX;PRICE;TARE;CODE;"
               "BEST_BEFORE;SHELF_LIFE;CERTIFICATE;GROUP;CENTERING;NAME;CONTENT;"
               "INFO_TYPE;INFO")
        .split(QLatin1Char(';'));
}

// The products as typed: quotes, ";" and a line break in cells, decimal commas, leading zeros,
// a thousands separator, empty cells, and a row without a PLU among rows that give 1 and 2.
Table Products(const QString& thousands) {
    auto row = [](std::initializer_list<const char*> cells) {
        std::vector<QString> texts;
        for (const char* cell : cells)
            texts.push_back(S(cell));
        return texts;
    };
    const QStringList header = HeaderNames();
    Table table = {
        std::vector<QString>(header.begin(), header.end()),
        row({"1", "0", "1", "2", "22", "349,90", "0", "0002001", "0", "0", "РОСТ", "3", "0",
             "Колбаса \"Докторская\"", "мясо; соль", "0", "строка 1\nстрока 2"}),
        row({"", "1", "1", "2", "22", "1 299,00", "5", "", "0", "0", "", "3", "1",
             "Сыр \"Российский\"", "", "0", ""}),
        row({"2", "0", "1", "2", "22", "89,5", "0", "17", "0", "0", "", "0", "0",
             "\"Ромашка\" молоко", "", "0", ""}),
    };
    table[2][5].replace(QLatin1Char(' '), thousands);
    return table;
}

// What the rows of Products are in the scale's file: those of a back office's own file that held
// the same values, the free PLU 3 given to the row without one.
std::vector<QByteArray> ProductsRecords(const QString& folder) {
    CountingBar bar;
    Conversions conversions(folder, test::RussianSettings(), bar);
    std::vector<QByteArray> records;
    const Table table = Products(NoBreakSpace);
    for (size_t r = 1; r < table.size(); ++r) {
        std::vector<QByteArray> bytes;
        for (const QString& cell : table[r])
            bytes.push_back(
                ToWindows1251(QString(cell).replace(QLatin1Char('\n'), QLatin1Char('|'))));
        if (bytes[0].isEmpty())
            bytes[0] = "3";
        conversions.RowFields.clear();
        for (const QByteArray& cell : bytes)
            conversions.RowFields.emplace_back(cell.constData(), size_t(cell.size()));
        const size_t n = conversions.EncodeProductRow();
        records.emplace_back(reinterpret_cast<const char*>(conversions.Buffer.data()),
                             qsizetype(n));
    }
    return records;
}

const std::vector<size_t> ProductTextColumns = {7, 10, 13, 14, 16};

const Dialect Dialects[] = {
    {"LibreOffice, Windows-1251, quoted as needed", AsNeeded},
    {"LibreOffice, Windows-1251, all text cells quoted", AllTextCells(ProductTextColumns)},
    {"LibreOffice, UTF-8, quoted as needed", AsNeeded, true},
    {"LibreOffice, UTF-8, all text cells quoted", AllTextCells(ProductTextColumns), true},
    // Gnumeric also quotes cells with a comma or a blank, so "349,90".
    {"Gnumeric",
     [](size_t, const QString& cell, bool) {
         return NeedsQuotes(cell) || cell.contains(QLatin1Char(',')) ||
                cell.contains(QLatin1Char(' '));
     },
     true},
    {"Python csv, excel dialect, cp1251", AsNeeded, false, false, "\r\n"},
    {"Python csv, excel dialect, utf-8-sig", AsNeeded, true, true, "\r\n"},
    {"a blank row", AsNeeded, false, false, "\r\n", true},
};

class SpreadsheetCsv : public ::testing::Test {
protected:
    QByteArray Import(const QByteArray& csv, const QString& output) {
        CountingBar bar;
        Conversions conversions(folder.path(), test::RussianSettings(), bar);
        conversions.ImportProducts(folder.write(QStringLiteral("in.csv"), csv), output);
        return folder.read(output);
    }

    // The error that importing `csv` into `output` raises; none when it goes through.
    std::optional<RunError> ImportError(const QByteArray& csv, const QString& output) {
        try {
            Import(csv, output);
        } catch (const RunError& e) {
            return e;
        }
        return std::nullopt;
    }

    // The refusal of in.csv for its separator is the one the separator check gives, naming the
    // separator found.
    void ExpectSeparatorRefusal(const RunError& error) const {
        const QString path = folder.file(QStringLiteral("in.csv"));
        try {
            CheckSeparator(path);
            ADD_FAILURE() << "the separator check takes the file";
        } catch (const RunError& expected) {
            EXPECT_EQ(error.DetailedText(), expected.DetailedText());
        }
        const QString separator = WrongSeparator(path).Shown();
        ASSERT_FALSE(separator.isEmpty());
        EXPECT_TRUE(error.text().contains(separator)) << error.text().toStdString();
    }

    // Whether `error` names the place of the fault in the CSV Import writes.
    bool NamesPlace(const RunError& error, qint64 row, const QString& column) const {
        return test::NamesPlace(error.Context().Shown(), folder.file(QStringLiteral("in.csv")), row,
                                column);
    }

    test::Folder folder;
};

}  // namespace

TEST_F(SpreadsheetCsv, ProductsArriveAsTyped) {
    const std::vector<QByteArray> records = ProductsRecords(folder.path());
    const QByteArray expected = records[0] + records[1] + records[2];
    // The typed texts are in the records, quotes and all, as one back-office file gives them.
    EXPECT_TRUE(expected.contains(ToWindows1251(S("Колбаса \"Докторская\""))));
    EXPECT_TRUE(expected.contains(ToWindows1251(S("\"Ромашка\" молоко"))));
    for (const Dialect& dialect : Dialects) {
        SCOPED_TRACE(dialect.name);
        for (const QString& thousands : {NoBreakSpace, QStringLiteral(" "),
                                         dialect.utf8 ? NarrowNoBreakSpace : NoBreakSpace}) {
            const QByteArray csv = Written(Products(thousands), dialect);
            EXPECT_EQ(Import(csv, QStringLiteral("products.dat")).toHex(' '), expected.toHex(' '));
            // Records added to a scale's own need their PLU; given, they are the same.
            Table given = Products(thousands);
            given[2][0] = S("3");
            EXPECT_EQ(Import(Written(given, dialect), QStringLiteral("products.add")).toHex(' '),
                      expected.toHex(' '));
            // Without it, the row that has none is refused.
            const std::optional<RunError> error = ImportError(csv, QStringLiteral("products.add"));
            ASSERT_TRUE(error);
            EXPECT_TRUE(NamesPlace(*error, dialect.blankRow ? 4 : 3, QStringLiteral("PLU")))
                << error->DetailedText().toStdString();
        }
    }
}

// A back office's file without quoting passes byte for byte, literal quotes included.
TEST_F(SpreadsheetCsv, BackOfficeFileStaysExact) {
    const QByteArray csv =
        "PLU;TYPE;LABEL_NUMBER;BARCODE_NUMBER;BARCODE_PREFIX;PRICE;TARE;CODE;BEST_BEFORE;"
        "SHELF_LIFE;CERTIFICATE;GROUP;CENTERING;NAME;CONTENT;INFO_TYPE;INFO\r\n"
        "1;0;1;2;22;5,00;0;0;0;0;\"AB\";0;0;\"\xd0\xee\xec\xe0\xf8\xea\xe0\";\xd1\xfb\xf0 "
        "\"\xd0\xee\xf1\xf1\xe8\xe9\xf1\xea\xe8\xe9\";0;\"\r\n";
    const QByteArray products = Import(csv, QStringLiteral("products.dat"));
    EXPECT_EQ(products.mid(35, 4), "\"AB\"");
    EXPECT_TRUE(products.contains("\x09\"\xd0\xee\xec\xe0\xf8\xea\xe0\"\x0d"))
        << products.toHex().constData();
    EXPECT_TRUE(products.contains("\xd1\xfb\xf0 \"\xd0\xee\xf1\xf1\xe8\xe9\xf1\xea\xe8\xe9\"\x0d"));
    EXPECT_TRUE(products.contains("\x01\"\x0d"));
}

TEST_F(SpreadsheetCsv, ProductsRefusedWithRowAndColumn) {
    const std::vector<QByteArray> records = ProductsRecords(folder.path());
    Table table = Products(NoBreakSpace);
    auto withName = [&](const QString& name) {
        Table changed = table;
        changed[3][13] = name;
        return changed;
    };
    QByteArray commas;
    for (const auto& row : table) {
        QStringList cells;
        for (const QString& cell : row)
            cells << (cell.contains(QLatin1Char(',')) || NeedsQuotes(cell)
                          ? QLatin1Char('"') +
                                QString(cell).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                                QLatin1Char('"')
                          : cell);
        commas += cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    QByteArray tabs = Written(table, Dialects[0]);
    tabs.replace(';', '\t');
    QByteArray unclosed = Written(table, Dialects[0]);
    unclosed += "5;\"never closed\n";

    struct Case {
        const char* name;
        QByteArray csv;
        int row;
        QString column;
        QStringList named;  // what the error names beside its place
        size_t kept;        // records of the rows before
    };
    const Case cases[] = {
        {"a character outside Windows-1251",
         Written(withName(S("Чай ✓")), Dialects[2]),
         4,
         QStringLiteral("NAME"),
         {S("✓"), QStringLiteral("2713")},
         2},
        {"a Chinese letter",
         Written(withName(S("茶")), Dialects[6]),
         4,
         QStringLiteral("NAME"),
         {S("茶"), QStringLiteral("8336")},
         2},
        {"a quote that never closes", unclosed, 5, QStringLiteral("TYPE"), {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RunError> error = ImportError(c.csv, QStringLiteral("products.dat"));
        ASSERT_TRUE(error);
        EXPECT_TRUE(NamesPlace(*error, c.row, c.column)) << error->DetailedText().toStdString();
        EXPECT_FALSE(error->text().isEmpty());
        for (const QString& value : c.named)
            EXPECT_TRUE(error->text().contains(value)) << error->text().toStdString();
        // The rows before are kept.
        QByteArray kept;
        for (size_t i = 0; i < c.kept; ++i)
            kept += records[i];
        EXPECT_EQ(folder.read(QStringLiteral("products.dat")).toHex(' '), kept.toHex(' '));
    }
    for (const auto& [name, csv] : {std::pair{"commas", commas}, std::pair{"tabs", tabs}}) {
        SCOPED_TRACE(name);
        folder.write(QStringLiteral("products.dat"), "old");
        const std::optional<RunError> error = ImportError(csv, QStringLiteral("products.dat"));
        ASSERT_TRUE(error);
        ExpectSeparatorRefusal(*error);
        EXPECT_EQ(folder.read(QStringLiteral("products.dat")), "old");
    }
}

namespace {

Table Messages() {
    return {{S("1"), S("2"), S("3"), S("4")},
            {S("Добро пожаловать!"), S("Скидка 10%; только сегодня"),
             S("Магазин \"Ромашка\"\nтел. 123"), QString()}};
}

}  // namespace

TEST_F(SpreadsheetCsv, MessagesArriveAsTyped) {
    CountingBar bar;
    Conversions conversions(folder.path(), test::RussianSettings(), bar);
    std::vector<QByteArray> bytes;
    const Table messages = Messages();
    for (const QString& message : messages[1])
        bytes.push_back(
            ToWindows1251(QString(message).replace(QLatin1Char('\n'), QLatin1Char('|'))));
    for (const QByteArray& message : bytes)
        conversions.RowFields.emplace_back(message.constData(), size_t(message.size()));
    conversions.WriteTextDat();
    const QByteArray expected = folder.read(QStringLiteral("text.dat"));
    ASSERT_TRUE(expected.contains(ToWindows1251(S("Магазин \"Ромашка\"")) + "\x0c"));

    const std::vector<size_t> all = {0, 1, 2, 3};
    const Dialect dialects[] = {
        {"LibreOffice, quoted as needed", AsNeeded},
        {"LibreOffice, UTF-8, all quoted", AllTextCells(all), true},
        {"Python csv, utf-8-sig", AsNeeded, true, true, "\r\n"},
    };
    for (const Dialect& dialect : dialects) {
        SCOPED_TRACE(dialect.name);
        QByteArray csv = Written(Messages(), dialect);
        csv += QByteArray(";;;") + dialect.lineEnd;  // a blank last row
        folder.write(QStringLiteral("text.dat"), "old");
        conversions.ImportTexts(folder.write(QStringLiteral("in.csv"), csv));
        EXPECT_EQ(folder.read(QStringLiteral("text.dat")).toHex(' '), expected.toHex(' '));
    }
}

TEST_F(SpreadsheetCsv, MessagesRefusedWithRowAndColumn) {
    CountingBar bar;
    Conversions conversions(folder.path(), test::RussianSettings(), bar);
    const QByteArray longLine(256, 'a');
    struct Case {
        const char* name;
        QByteArray csv;
        int row;
        int column;
        const char* runTimeError;  // the run time's error it raises; null for one of its own
        QStringList named;         // what the error names beside its place
    };
    const Case cases[] = {
        // Row 2 runs over two lines of the file; the next row is row 3 all the same.
        {"rows as the spreadsheet counts them",
         "1;2\n\"a\nb\";c\nok;" + longLine + "\n",
         3,
         2,
         RangeCheckError,
         {}},
        {"a character outside Windows-1251",
         S("1;2\nда;нет ✓\n").toUtf8(),
         2,
         2,
         nullptr,
         {S("✓"), QStringLiteral("2713")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            conversions.ImportTexts(folder.write(QStringLiteral("in.csv"), c.csv));
            ADD_FAILURE() << "no error";
        } catch (const RunError& e) {
            EXPECT_TRUE(NamesPlace(e, c.row, QString::number(c.column)))
                << e.DetailedText().toStdString();
            if (c.runTimeError) {
                EXPECT_STREQ(e.what(), c.runTimeError);
            }
            for (const QString& value : c.named)
                EXPECT_TRUE(e.text().contains(value)) << e.text().toStdString();
        }
    }
    folder.write(QStringLiteral("text.dat"), "old");
    try {
        conversions.ImportTexts(folder.write(QStringLiteral("in.csv"), "M1,M2\nHello,Day\n"));
        ADD_FAILURE() << "no error";
    } catch (const RunError& e) {
        ExpectSeparatorRefusal(e);
    }
    EXPECT_EQ(folder.read(QStringLiteral("text.dat")), "old");
}
