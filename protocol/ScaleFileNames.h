#pragma once

#include <array>

namespace tarvonix {

// Local file name of each scale file number, index 0 for file 1. Files 9 and 11 share the
// names of 1 and 8: the scale hands out the same products and sales under two numbers.
inline constexpr std::array<const char*, 11> ScaleFileNames = {
    "Products.dat", "Format.dat",   "Barcode.dat",  "Logo.dat",     "Text.dat",     "Keyboard.dat",
    "Summary.dat",  "Transact.dat", "Products.dat", "DateTime.dat", "Transact.dat",
};

// The name for file number `number` (1 to 11), or nullptr for any other number.
inline constexpr const char* ScaleFileName(int number) {
    return number >= 1 && number <= int(ScaleFileNames.size()) ? ScaleFileNames[number - 1]
                                                               : nullptr;
}

}  // namespace tarvonix
