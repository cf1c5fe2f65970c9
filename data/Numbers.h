#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvonix {

// Integer columns: leading blanks skipped, an optional sign, then decimal digits or hexadecimal
// digits after "$", "x", "X", "0x" or "0X". Anything else (a trailing blank, an empty field, a
// value that does not fit) is not a number. Hexadecimal digits give the bit pattern of the type, so
// "$FFFFFFFF" reads as -1 in 32 bits.
std::optional<int32_t> ParseInt32(std::string_view text);
std::optional<int64_t> ParseInt64(std::string_view text);

// A price column after its "." and "," became `separator`: blanks around, an optional sign, digits
// with at most one separator, an optional exponent. Returns the absolute value rounded half away
// from zero to `decimals` digits, as an integer count of those units, worked on the decimal digits
// as written; 0 when that exceeds 2147483647. nullopt when the text is not a number.
std::optional<int64_t> ParsePrice(std::string_view text, char separator, int decimals);

// `text` without the blanks and no-break spaces (0xA0 in Windows-1251) that group the digits of
// its whole part by three, as in "1 299,00"; other blanks stay.
std::string WithoutDigitGrouping(std::string_view text, char separator);

}  // namespace tarvonix
