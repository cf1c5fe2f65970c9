#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace tarvonix {

// Small appenders for the rows of the exports: decimal numbers without allocation.
inline void AppendDecimal(std::string& out, uint64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, size_t(result.ptr - digits));
}

inline void AppendPadded(std::string& out, uint64_t value, size_t width) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const size_t n = size_t(result.ptr - digits);
    if (n < width)
        out.append(width - n, '0');
    out.append(digits, n);
}

// `value` units as whole units, the separator and exactly `decimals` digits: 5 hundredths is
// "0,05".
inline void AppendFixed(std::string& out,
                        uint64_t value,
                        uint64_t scale,
                        size_t decimals,
                        char separator) {
    AppendDecimal(out, value / scale);
    out.push_back(separator);
    AppendPadded(out, value % scale, decimals);
}

inline uint32_t LittleEndian32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

inline uint16_t LittleEndian16(const uint8_t* b) {
    return uint16_t(b[0] | b[1] << 8);
}

}  // namespace tarvonix
