/*
 * Tests the CSV reading path from its smallest step upwards: cutting a line into fields, a file
 * into lines, lines into rows under a quoting form, and field text into the bytes of the scale.
 * The file tests write exact bytes into a temporary folder and read them back, so line ends,
 * encodings and a last line without a break are met as they stand on disk. Rows joins the two
 * upper steps: ExamineCsv settles the form of the whole file first, and CsvReader then cuts every
 * row by it. Failures are expected as RunError, often with the zero-based column left in a
 * variable of the caller.
 */
#include <gtest/gtest.h>

#include "Support.h"
#include "data/CSV.h"
#include "data/CsvReader.h"
#include "data/FileIO.h"
#include "data/RunError.h"

using namespace tarvonix;

namespace {

// Copies the fields into strings of their own, so Rows can keep them while the next ReadRow fills
// the same list again.
std::vector<std::string> Pieces(const FieldList& list) {
    return {list.begin(), list.end()};
}

}  // namespace

TEST(SplitFields, Pieces) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    // A line with n separators gives n + 1 fields, so "a;" ends in an empty field and an empty
    // line is one empty field, not none. Spaces, bars and quotes have no meaning at this level:
    // "a;b" in quotes is cut inside them, and only CsvReader knows better.
    const Case cases[] = {
        {"a;b;c", {"a", "b", "c"}},
        {"a;;c", {"a", "", "c"}},
        {"a;", {"a", ""}},
        {";", {"", ""}},
        {"", {""}},
        {" a ; b ", {" a ", " b "}},
        {"x|y;z", {"x|y", "z"}},
        {"\"a;b\"", {"\"a", "b\""}},
    };
    FieldList list;
    for (const auto& c : cases) {
        SplitFields(c.line, list);
        EXPECT_EQ(Pieces(list), c.fields) << c.line;
    }
}

TEST(SplitLines, CutsAtBarOnly) {
    // Filled beforehand to show that SplitLines replaces the earlier entries and does not append
    // to them.
    FieldList list{"stale", "entries"};
    SplitLines("x|y;z", list);
    EXPECT_EQ(Pieces(list), (std::vector<std::string>{"x", "y;z"}));
    SplitLines("|", list);
    EXPECT_EQ(Pieces(list), (std::vector<std::string>{"", ""}));
}

TEST(LineReader, BreaksAndFinalLine) {
    struct Case {
        QByteArray content;
        std::vector<std::string> lines;
    };
    // An LF ends a line and takes a CR directly before it along; a CR elsewhere is text, as in
    // "a\rb". A break at the end of the file opens no further line, so "a\r\nb\r\n" gives two
    // lines, while "a\r\n\r\n" has a second, empty one. An empty file is at its end before the
    // first read.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\rb\n", {"a\rb"}},
        {"", {}},
    };
    test::Folder folder;
    for (const auto& c : cases) {
        LineReader reader(folder.write(QStringLiteral("in.csv"), c.content));
        std::vector<std::string> lines;
        while (!reader.AtEnd())
            lines.emplace_back(reader.ReadLine());
        EXPECT_EQ(lines, c.lines) << c.content.toHex().constData();
    }
}

TEST(LineReader, LinesLongerThanItsBuffer) {
    test::Folder folder;
    // The long line has to be put together from several fills of the buffer; the short lines on
    // both sides show that no byte is lost or read twice around it.
    const std::string longLine(3'000'000, 'x');
    QByteArray content = "h\r\n" + QByteArray::fromStdString(longLine) + "\r\nend";
    LineReader reader(folder.write(QStringLiteral("in.csv"), content));
    EXPECT_EQ(reader.ReadLine(), "h");
    EXPECT_EQ(reader.ReadLine(), longLine);
    EXPECT_EQ(reader.ReadLine(), "end");
    EXPECT_TRUE(reader.AtEnd());
}

TEST(LineReader, ALineLongerThanAllowedIsARangeErrorWhereverItEnds) {
    struct Case {
        const char* name;
        QByteArray content;
        size_t readable;  // lines read before the error
    };
    const QByteArray tooLong(11, 'x');
    const Case cases[] = {
        {"within the buffer", "abc\r\n" + tooLong + "\r\nz\r\n", 1},
        {"the last line", "abc\r\n" + tooLong, 1},
        {"far past the buffer", "abc\r\n" + QByteArray(5'000'000, 'y') + "\r\n", 1},
        {"exactly the limit", QByteArray(10, 'x') + "\r\n" + QByteArray(10, 'x'), 2},
    };
    test::Folder folder;
    for (const Case& c : cases) {
        // The second argument is the longest line allowed, without its break: 10 characters pass
        // and 11 fail, whether a break follows or the file ends there.
        LineReader reader(folder.write(QStringLiteral("in.csv"), c.content), 10);
        size_t read = 0;
        try {
            while (!reader.AtEnd()) {
                reader.ReadLine();
                ++read;
            }
            // Reached only when no line failed. That is right just for the case with two lines of
            // exactly 10, hence the fixed 2 in the second check.
            EXPECT_EQ(read, c.readable) << c.name << ": no error";
            EXPECT_EQ(c.readable, 2u) << c.name;
        } catch (const RunError& error) {
            EXPECT_STREQ(error.what(), RangeCheckError) << c.name;
            // The count goes up after ReadLine returns, so the failing line is not in it: "abc"
            // read and the next line refused leaves 1.
            EXPECT_EQ(read, c.readable) << c.name;
        }
    }
}

// A file with CR but no LF reads as one line; one LF anywhere, or no break at all, does not.
TEST(HasOnlyCrLineEnds, CrWithoutAnyLf) {
    struct Case {
        const char* name;
        QByteArray content;
        bool crOnly;
    };
    // Longer than one piece of the search, so that its LF comes in a later piece.
    QByteArray manyRows;
    // A row is 12 bytes, so the loop ends after 17,067 rows with 204,804 bytes. With "\n" added,
    // the only LF is the very last byte, and the search must go that far before it may answer.
    while (manyRows.size() < 200 * 1024)
        manyRows += "12;0;1;Milk\r";
    const Case cases[] = {
        {"CR only", "M1;M2\rHello;Day\r", true},
        {"CR only, many pieces", manyRows, true},
        {"CR LF", "M1;M2\r\nHello;Day\r\n", false},
        {"LF", "M1;M2\nHello;Day\n", false},
        {"CR with one LF", "M1;M2\rHello\nDay\r", false},
        {"one LF after many pieces of CR", manyRows + "\n", false},
        {"no line break", "M1;M2", false},
        {"empty", "", false},
    };
    test::Folder folder;
    for (const Case& c : cases) {
        const QString path = folder.write(QStringLiteral("in.csv"), c.content);
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(HasOnlyCrLineEnds(path), c.crOnly) << c.name;
        // CheckLineEnds must throw exactly where HasOnlyCrLineEnds answers true, and its error
        // must carry the path for the log.
        try {
            CheckLineEnds(path);
            EXPECT_FALSE(c.crOnly) << c.name << ": no error";
        } catch (const RunError& error) {
            EXPECT_TRUE(c.crOnly) << c.name;
            EXPECT_STREQ(error.what(), CrOnlyLineEnds) << c.name;
            EXPECT_TRUE(error.Context().Logged().contains(path)) << c.name;
        }
    }
    // Neither a folder nor a missing file is taken for one: their readers tell what they are.
    EXPECT_FALSE(HasOnlyCrLineEnds(folder.path()));
    EXPECT_FALSE(HasOnlyCrLineEnds(folder.file(QStringLiteral("none.csv"))));
}

namespace {

// The rows of `content` as read in the form ExamineCsv finds under `quotes`; a row that raises an
// error ends the list with "error: " and its row and column.
std::vector<std::vector<std::string>> Rows(const QByteArray& content, CsvQuotes quotes) {
    test::Folder folder;
    const QString path = folder.write(QStringLiteral("in.csv"), content);
    // The form has to be known before the first row is cut, as it can depend on a quoted field
    // further down. So the file is gone through once by ExamineCsv and then again by the reader.
    CsvReader reader(path, ExamineCsv(path, quotes));
    std::vector<std::vector<std::string>> rows;
    FieldList fields;
    size_t column = SIZE_MAX;
    try {
        while (!reader.AtEnd()) {
            reader.ReadRow(fields, column);
            // Blank belongs to the row just read. The marker stands in for its fields, since ";;
            // ;" would otherwise show as four nearly empty ones.
            rows.push_back(reader.Blank() ? std::vector<std::string>{"(blank)"} : Pieces(fields));
        }
    } catch (const RunError&) {
        // The column is zero-based, hence the + 1: a quote opened in the second field of the third
        // row leaves 1 and is listed as "row 3, column 2". Rows read before the error stay in the
        // list.
        rows.push_back({"error: row " + std::to_string(reader.Row()) + ", column " +
                        std::to_string(column + 1)});
    }
    return rows;
}

using RowList = std::vector<std::vector<std::string>>;

}  // namespace

// Quoting as spreadsheets write it is read as their value; a field of any other form is taken as
// it stands, and a file that does not show quoting keeps every quote.
TEST(CsvReader, QuotedAndLiteralFields) {
    struct Case {
        const char* name;
        QByteArray content;
        CsvQuotes quotes;
        RowList rows;
    };
    // Under Auto, a quoted header or a quoted field holding a separator or line break makes the
    // file count as quoted. A plain "a" in quotes below an unquoted header is not enough, so its
    // quotes stay. Inside a quoted field a line break turns into a bar, and CR LF gives one bar,
    // not two. A quote that never closes is an error only in a file read as quoted; in a literal
    // one it is an ordinary character.
    const Case cases[] = {
        {"quoted as needed",
         "H1;H2\r\n\"a \"\"b\"\"\";\"c;d\"\r\n\"x\ny\";\"\"\r\n",
         CsvQuotes::Auto,
         {{"H1", "H2"}, {"a \"b\"", "c;d"}, {"x|y", ""}}},
        {"a line break in CRLF file",
         "H\r\n\"x\r\ny\r\nz\";w\r\nnext\r\n",
         CsvQuotes::Auto,
         {{"H"}, {"x|y|z", "w"}, {"next"}}},
        {"all quoted, the header too",
         "\"H1\";\"H2\"\n\"0002001\";\"\xd0\xce\xd1\xd2\"\n",
         CsvQuotes::Auto,
         {{"H1", "H2"}, {"0002001", "\xd0\xce\xd1\xd2"}}},
        {"nothing shows quoting",
         "H1;H2\n\"a\";\"b\" c\n",
         CsvQuotes::Auto,
         {{"H1", "H2"}, {"\"a\"", "\"b\" c"}}},
        {"never read as quoted",
         "\"H1\";H2\n\"a;b\"\n",
         CsvQuotes::Literal,
         {{"\"H1\"", "H2"}, {"\"a", "b\""}}},
        {"always read as quoted",
         "H1;H2\n\"a\";\"b\" c\n",
         CsvQuotes::Spreadsheet,
         {{"H1", "H2"}, {"a", "\"b\" c"}}},
        {"a quote inside stays",
         "H\n\"a;b\"\nx \"y\" z;\"q\"r\n",
         CsvQuotes::Auto,
         {{"H"}, {"a;b"}, {"x \"y\" z", "\"q\"r"}}},
        {"an unquoted field across a line break stays in its line",
         "\"H\"\n1;\"a\nb\" c;2\n",
         CsvQuotes::Auto,
         {{"H"}, {"1", "\"a"}, {"b\" c", "2"}}},
        {"blank rows",
         "H\n;; ;\n\n\t\nx\n",
         CsvQuotes::Auto,
         {{"H"}, {"(blank)"}, {"(blank)"}, {"(blank)"}, {"x"}}},
        {"a quote that never closes",
         "\"H\"\nok\n1;\"a\nb\n",
         CsvQuotes::Auto,
         {{"H"}, {"ok"}, {"error: row 3, column 2"}}},
        {"an unclosed quote in a literal file",
         "H\n1;\"a\nb\n",
         CsvQuotes::Auto,
         {{"H"}, {"1", "\"a"}, {"b"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(c.content, c.quotes), c.rows) << c.name;
}

TEST(ExamineCsv, FindsUtf8) {
    struct Case {
        const char* name;
        QByteArray content;
        bool utf8;
    };
    // Text of ASCII alone is not reported as UTF-8 unless the mark is there. One bad byte decides
    // for the whole file: D0 9C is a good pair, but CC must be followed by a continuation byte and
    // LF is none.
    const Case cases[] = {
        {"Windows-1251", "H\n\xcc\xee\xeb\xee\xea\xee\n", false},
        {"UTF-8", "H\n\xd0\x9c\xd0\xbe\xd0\xbb\xd0\xbe\xd0\xba\xd0\xbe\n", true},
        {"UTF-8 with its mark", "\xef\xbb\xbfH\nMilk\n", true},
        {"ASCII", "H\nMilk\n", false},
        {"one byte that is not UTF-8 at the end", "H\n\xd0\x9c\n\xcc\n", false},
    };
    test::Folder folder;
    for (const Case& c : cases) {
        const QString path = folder.write(QStringLiteral("in.csv"), c.content);
        EXPECT_EQ(ExamineCsv(path, CsvQuotes::Auto).utf8, c.utf8) << c.name;
    }
    // The mark is no part of the first field.
    EXPECT_EQ(Rows("\xef\xbb\xbf\"H\";x\n", CsvQuotes::Auto), (RowList{{"H", "x"}}));
}

TEST(ToScaleText, ConvertsOrNamesTheCharacter) {
    std::string store;
    size_t column = SIZE_MAX;
    FieldList fields{"\xd0\x9c\xd0\xbe",
                     "1\xe2\x80\xaf"
                     "299",
                     "\xe2\x82\xac"};
    // UTF-8 becomes one byte a character in Windows-1251: D0 9C D0 BE turns into CC EE, the euro
    // sign into 88. The last argument matters for the narrow no-break space E2 80 AF: with 1 it is
    // accepted in field 1 and becomes A0, with 0 the same bytes in field 1 are an error.
    ToScaleText(fields, store, column, 1);
    EXPECT_EQ(Pieces(fields), (std::vector<std::string>{"\xcc\xee",
                                                        "1\xa0"
                                                        "299",
                                                        "\x88"}));
    // Two characters without a place in Windows-1251, the narrow space where it is not accepted,
    // and a lead byte whose second byte is absent. The good field in front makes the reported
    // column 1.
    for (const std::string_view bad : {"a\xe2\x9c\x93", "\xe4\xb8\xad", "\xe2\x80\xaf", "\xd0"}) {
        fields = {"ok", bad};
        try {
            ToScaleText(fields, store, column, 0);
            ADD_FAILURE() << "no error";
        } catch (const RunError& error) {
            EXPECT_EQ(column, 1u);
        }
    }
}

TEST(WrongSeparator, CommaOrTabWithoutSemicolon) {
    struct Case {
        QByteArray content;
        bool wrong;
    };
    // The first line alone decides. A semicolon further down does not save a comma header, and a
    // comma further down does not condemn "M1", a header of one column that needs no separator.
    const Case cases[] = {
        {"PLU,TYPE,NAME\r\n1,0,a;b\r\n", true},
        {"\"PLU\",\"TYPE\"\n", true},
        {"PLU\tTYPE\n", true},
        {"PLU;TYPE\n1,0\n", false},
        {"M1\nHello, world\n", false},
        {"", false},
    };
    test::Folder folder;
    for (const Case& c : cases) {
        const QString path = folder.write(QStringLiteral("in.csv"), c.content);
        EXPECT_EQ(!WrongSeparator(path).isEmpty(), c.wrong) << c.content.constData();
        try {
            CheckSeparator(path);
            EXPECT_FALSE(c.wrong) << c.content.constData();
        } catch (const RunError& error) {
            EXPECT_TRUE(c.wrong) << c.content.constData();
            EXPECT_TRUE(error.Context().Logged().contains(path)) << c.content.constData();
        }
    }
}
