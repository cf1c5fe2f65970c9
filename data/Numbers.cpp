/*
 * Reads integers and prices from text byte by byte, without a locale or floating point, and
 * reports text that is no number as nullopt. The two integer functions share one template;
 * ParsePrice collects decimal digits and an exponent and rounds on those digits.
 * WithoutDigitGrouping belongs before ParsePrice, which stops at a blank inside a number and would
 * refuse the text. Nothing is kept between calls.
 */
#include "data/Numbers.h"

#include <limits>

namespace tarvonix {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

template <typename T>
std::optional<T> ParseInteger(std::string_view text) {
    using Unsigned = std::make_unsigned_t<T>;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // An empty field, a lone sign or a prefix with no digits after it ends here.
    if (i == text.size())
        return std::nullopt;

    Unsigned value = 0;
    if (hex) {
        for (; i < text.size(); ++i) {
            const int digit = HexDigit(text[i]);
            // The test comes before the shift: once the value exceeds 0x0FFFFFFF in 32 bits,
            // another digit would push its top bits out. Leading zeros do not count towards this.
            if (digit < 0 || value > (std::numeric_limits<Unsigned>::max() >> 4))
                return std::nullopt;
            value = Unsigned((value << 4) | Unsigned(digit));
        }
        const T pattern = static_cast<T>(value);
        // The negation is done on the unsigned type, where it wraps; negating the most negative
        // signed value would be undefined.
        return negative ? static_cast<T>(Unsigned(0) - Unsigned(pattern)) : pattern;
    }
    // The magnitude of the most negative value is one more than the largest positive one.
    const Unsigned limit = Unsigned(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const unsigned digit = unsigned(c - '0');
        // Tests for overflow before multiplying. In 32 bits "2147483648" fails at its last digit,
        // as 214748364 > (2147483647 - 8) / 10; with a minus sign the limit is one higher and it
        // passes.
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = Unsigned(value * 10 + digit);
    }
    return negative ? static_cast<T>(Unsigned(0) - value) : static_cast<T>(value);
}

}  // namespace

std::optional<int32_t> ParseInt32(std::string_view text) {
    return ParseInteger<int32_t>(text);
}

std::optional<int64_t> ParseInt64(std::string_view text) {
    return ParseInteger<int64_t>(text);
}

std::optional<int64_t> ParsePrice(std::string_view text, char separator, int decimals) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;

    // The significant digits as written, without leading zeros, and the power of ten of the
    // last one.
    char digits[40];
    int digitCount = 0;
    int droppedDigits = 0;  // significant digits beyond what `digits` holds
    int fractionDigits = 0;
    bool anyDigit = false;
    bool seenSeparator = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (seenSeparator)
                ++fractionDigits;
            // A leading zero is not stored but has already been counted as a fraction digit, so
            // "0.05" keeps its scale with the single digit 5.
            if (digitCount == 0 && c == '0')
                continue;
            if (digitCount < int(sizeof digits))
                digits[digitCount++] = c;
            else
                ++droppedDigits;
        } else if (c == separator && !seenSeparator) {
            seenSeparator = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;

    int64_t exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        bool exponentDigit = false;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
            exponentDigit = true;
            // Further exponent digits are read but no longer added, which keeps the number from
            // overflowing.
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i] - '0');
        }
        if (!exponentDigit)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return std::nullopt;
    if (digitCount == 0)
        return 0;

    // value = digits * 10^(shift - decimals): keep `digitCount + shift` digits, round on the next.
    const int64_t shift = exponent - fractionDigits + droppedDigits + decimals;
    // "12.345" with two decimals has 5 digits and a shift of -3 + 2 = -1, so 4 are kept: 1234, and
    // the next digit, 5, rounds it up to 1235.
    const int64_t kept = digitCount + shift;
    constexpr int64_t Maximum = 2147483647;
    // The first stored digit is not zero, so more than ten kept digits are beyond the maximum; the
    // loop below therefore stays short and within 64 bits.
    if (kept > 10)
        return 0;
    int64_t value = 0;
    for (int64_t d = 0; d < kept; ++d)
        value = value * 10 + (d < digitCount ? digits[d] - '0' : 0);
    // When kept is 0 the first digit alone decides: "0.005" with two decimals gives 1. A negative
    // kept means the value is below a tenth of a unit and stays 0.
    if (kept >= 0 && kept < digitCount && digits[kept] >= '5')
        ++value;
    return value > Maximum ? 0 : value;
}

std::string WithoutDigitGrouping(std::string_view text, char separator) {
    const auto digit = [&](size_t i) {
        return i < text.size() && text[i] >= '0' && text[i] <= '9';
    };
    std::string out;
    out.reserve(text.size());
    bool whole = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == separator)
            whole = false;
        // A blank goes only if a digit precedes it and exactly three follow. Both blanks of "1 234
        // 567" go, while "12 3456" keeps its blank.
        const bool grouping = (c == ' ' || c == '\xA0') && whole && i > 0 && digit(i - 1) &&
                              digit(i + 1) && digit(i + 2) && digit(i + 3) && !digit(i + 4);
        if (!grouping)
            out += c;
    }
    return out;
}

}  // namespace tarvonix
