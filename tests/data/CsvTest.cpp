#include <gtest/gtest.h>

#include "Support.h"
#include "data/CSV.h"
#include "data/FileIO.h"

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
