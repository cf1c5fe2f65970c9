#include <gtest/gtest.h>

#include "Support.h"
#include "data/CSV.h"
#include "data/FileIO.h"
#include "data/RunError.h"

using namespace tarvonix;

namespace {

std::vector<std::string> Pieces(const FieldList& list) {
    return {list.begin(), list.end()};
}

}  // namespace

TEST(SplitFields, Pieces) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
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
        LineReader reader(folder.write(QStringLiteral("in.csv"), c.content), 10);
        size_t read = 0;
        try {
            while (!reader.AtEnd()) {
                reader.ReadLine();
                ++read;
            }
            EXPECT_EQ(read, c.readable) << c.name << ": no error";
            EXPECT_EQ(c.readable, 2u) << c.name;
        } catch (const RunError& error) {
            EXPECT_STREQ(error.what(), RangeCheckError) << c.name;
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
        try {
            CheckLineEnds(path);
            EXPECT_FALSE(c.crOnly) << c.name << ": no error";
        } catch (const RunError& error) {
            EXPECT_TRUE(c.crOnly) << c.name;
            EXPECT_STREQ(error.what(), CrOnlyLineEnds) << c.name;
            EXPECT_EQ(error.Context().Logged(), QLatin1Char('"') + path + QLatin1Char('"')) << c.name;
        }
    }
    // Neither a folder nor a missing file is taken for one: their readers tell what they are.
    EXPECT_FALSE(HasOnlyCrLineEnds(folder.path()));
    EXPECT_FALSE(HasOnlyCrLineEnds(folder.file(QStringLiteral("none.csv"))));
}
