/*
 * Checks the number readers with tables of texts and expected results, where nullopt means that
 * the text is refused. The integer readers take decimal and hexadecimal forms. ParsePrice gives a
 * whole number scaled by the count of decimals, and WithoutDigitGrouping only edits text, for a
 * reader that comes after it.
 */
#include <gtest/gtest.h>

#include "data/Numbers.h"

using namespace tarvonix;

TEST(ParseInt32, Forms) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    // Blanks may lead but not follow. Hexadecimal digits fill the 32 bits as they are, so
    // $FFFFFFFF is -1, while decimal 2147483648 is one too large and refused.
    const Case cases[] = {
        {"12", 12},
        {"  12", 12},
        {"12 ", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"+7", 7},
        {"-7", -7},
        {"$1F", 31},
        {"x1f", 31},
        {"X10", 16},
        {"0x10", 16},
        {"0X10", 16},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$100000000", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"-", std::nullopt},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"-2147483649", std::nullopt},
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseInt32(c.text), c.value) << '"' << c.text << '"';
}

TEST(ParseInt64, Range) {
    EXPECT_EQ(ParseInt64("281474976710655"), 281474976710655LL);
    EXPECT_EQ(ParseInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(ParseInt64("9223372036854775808"), std::nullopt);
    EXPECT_EQ(ParseInt64("$FFFFFFFFFFFFFFFF"), -1);
}

TEST(ParsePrice, RoundsTheDigitsAsWritten) {
    struct Case {
        const char* text;
        char separator;
        int decimals;
        std::optional<int64_t> value;
    };
    // "1,005" with two decimals is 100.5 and gives 101; in binary floating point 1.005 * 100 falls
    // just below 100.5 and would give 100. The sign is dropped, and a number too large to store
    // gives 0, not nullopt.
    const Case cases[] = {
        {"12,5", ',', 2, 1250},
        {"12,50", ',', 2, 1250},
        {"-3,20", ',', 2, 320},
        {"+3", ',', 2, 300},
        {" 7,1 ", ',', 2, 710},
        {"1,005", ',', 2, 101},  // half away from zero on the decimal digits
        {"1,0049", ',', 2, 100},
        {"-1,005", ',', 2, 101},
        {"0,004", ',', 2, 0},
        {"0,005", ',', 2, 1},
        {",5", ',', 2, 50},
        {"5,", ',', 2, 500},
        {"1,5e2", ',', 2, 15000},
        {"15E-1", ',', 2, 150},
        {"0000012,5", ',', 2, 1250},
        {"12.5", '.', 2, 1250},
        {"12,345", ',', 3, 12345},
        {"12,5", ',', 0, 13},
        {"21474836,47", ',', 2, 2147483647},
        {"21474836,48", ',', 2, 0},  // above the largest stored price
        {"1e400", ',', 2, 0},
        {"1e-400", ',', 2, 0},
        {"1,234,50", ',', 2, std::nullopt},
        {"", ',', 2, std::nullopt},
        {" ", ',', 2, std::nullopt},
        {",", ',', 2, std::nullopt},
        {"1e", ',', 2, std::nullopt},
        {"abc", ',', 2, std::nullopt},
        {"1 2", ',', 2, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsePrice(c.text, c.separator, c.decimals), c.value) << '"' << c.text << '"';
}

// Blanks and no-break spaces between groups of three digits of the whole part, as spreadsheets
// write thousands; any other blank stays for the number's reader to refuse.
TEST(WithoutDigitGrouping, DropsOnlyThousandsSeparators) {
    // The literals with \xA0 are split because a hex escape would take the digits after it as its
    // own. "1 2345" stays as it is, since its last group has four digits.
    const std::pair<const char*, const char*> cases[] = {
        {"1 299,00", "1299,00"},
        {"1\xA0"
         "234\xA0"
         "567",
         "1234567"},
        {" 12 ", " 12 "},
        {"12 50", "12 50"},
        {"1 2345", "1 2345"},
        {"0,123 456", "0,123 456"},
        {"1  299", "1  299"},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(WithoutDigitGrouping(text, ','), number) << text;
}
