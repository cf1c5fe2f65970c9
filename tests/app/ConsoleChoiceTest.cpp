/*
 * Checks how ReadScaleChoice reads a typed answer, using a table of answers to a question among
 * five scales. Each row holds the text and the outcome expected of it, and one loop compares every
 * field of the result. Fields that do not apply to a row's kind are therefore checked to be empty
 * or None.
 */
#include <gtest/gtest.h>

#include "app/frontends/Console.h"

using namespace tarvonix;

namespace {

// The scales an answer chose, as "10100" for the first and the third of five.
std::string Marks(const QList<bool>& chosen) {
    // An empty list gives an empty string, not "00000", which is what the rows for cancelled and
    // refused answers expect.
    std::string marks;
    for (const bool one : chosen)
        marks += one ? '1' : '0';
    return marks;
}

}  // namespace

// The console's question among five scales: numbers, ranges and "all" in either language; an
// answer with anything else in it is refused whole, for the first word that is wrong.
TEST(ConsoleChoice, NumbersRangesAndAll) {
    using Kind = ScaleChoice::Kind;
    using Refusal = ScaleChoice::Refusal;
    struct Case {
        QString answer;
        Kind kind;
        std::string chosen;  // Chosen
        Refusal refusal;     // Refused
        QString word;        // Refused
    };
    // Blanks and commas separate words, yet blanks around a dash still make a range: " 4,1 - 2 "
    // is 4 and 1 to 2, so "11010". "q" cancels only when it stands alone. Words are judged from
    // the left, so "2 6 x" is refused for 6 and not for x, and "all" does not excuse a wrong word
    // after it. A number too long for an integer type counts as not listed, not as no number.
    const Case cases[] = {
        {QStringLiteral("3\n"), Kind::Chosen, "00100", Refusal::None, {}},
        {QStringLiteral("1-3 5"), Kind::Chosen, "11101", Refusal::None, {}},
        {QStringLiteral(" 4,1 - 2 "), Kind::Chosen, "11010", Refusal::None, {}},
        {QStringLiteral("2\u20133"), Kind::Chosen, "01100", Refusal::None, {}},
        {QStringLiteral("5-5 5"), Kind::Chosen, "00001", Refusal::None, {}},
        {QStringLiteral("ALL"), Kind::Chosen, "11111", Refusal::None, {}},
        {QStringLiteral("Все\r\n"), Kind::Chosen, "11111", Refusal::None, {}},
        {QStringLiteral("ВСЁ 2"), Kind::Chosen, "11111", Refusal::None, {}},
        {QString(), Kind::Cancelled, {}, Refusal::None, {}},
        {QStringLiteral(" \t\n"), Kind::Cancelled, {}, Refusal::None, {}},
        {QStringLiteral("Q\n"), Kind::Cancelled, {}, Refusal::None, {}},
        {QStringLiteral("q 2"), Kind::Refused, {}, Refusal::NoNumber, QStringLiteral("q")},
        {QStringLiteral("1 x"), Kind::Refused, {}, Refusal::NoNumber, QStringLiteral("x")},
        {QStringLiteral("1-"), Kind::Refused, {}, Refusal::NoNumber, QStringLiteral("1-")},
        {QStringLiteral("-2"), Kind::Refused, {}, Refusal::NoNumber, QStringLiteral("-2")},
        {QStringLiteral("1-2-3"), Kind::Refused, {}, Refusal::NoNumber, QStringLiteral("1-2-3")},
        {QStringLiteral("+1"), Kind::Refused, {}, Refusal::NoNumber, QStringLiteral("+1")},
        {QStringLiteral("\u0663"), Kind::Refused, {}, Refusal::NoNumber, QStringLiteral("\u0663")},
        {QStringLiteral("allx"), Kind::Refused, {}, Refusal::NoNumber, QStringLiteral("allx")},
        {QStringLiteral("0"), Kind::Refused, {}, Refusal::NotListed, QStringLiteral("0")},
        {QStringLiteral("2 6 x"), Kind::Refused, {}, Refusal::NotListed, QStringLiteral("6")},
        {QStringLiteral("4-6"), Kind::Refused, {}, Refusal::NotListed, QStringLiteral("4-6")},
        {QStringLiteral("all 99999999999999999999"),
         Kind::Refused,
         {},
         Refusal::NotListed,
         QStringLiteral("99999999999999999999")},
        {QStringLiteral("3-1"), Kind::Refused, {}, Refusal::Backwards, QStringLiteral("3-1")},
    };
    for (const Case& c : cases) {
        // The expectations below do not stop the loop, so the trace tells which answer a failure
        // belongs to.
        SCOPED_TRACE(c.answer.toStdString());
        // The 5 has to match the length of the marks in the table and the count given to
        // RefusalText.
        const ScaleChoice choice = ReadScaleChoice(c.answer, 5);
        EXPECT_EQ(choice.kind, c.kind);
        EXPECT_EQ(Marks(choice.chosen), c.chosen);
        EXPECT_EQ(choice.refusal, c.refusal);
        EXPECT_EQ(choice.word, c.word);
        // A refusal says why; nothing else has anything to say.
        EXPECT_EQ(choice.RefusalText(5).isEmpty(), c.kind != Kind::Refused);
    }
}
