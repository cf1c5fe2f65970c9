#pragma once

#include <array>

namespace tarvonix {

// The files of a scale by the numbers the commands and the command line give them.
enum ScaleFile : int {
    ProductsFile = 1,
    FormatFile = 2,
    BarcodeFile = 3,
    LogoFile = 4,
    TextsFile = 5,
    KeyboardFile = 6,
    SummaryFile = 7,
    TransactionsFile = 8,
    ProductsCopyFile = 9,  // the products under a second number
    DateTimeFile = 10,
    TransactionsCopyFile = 11,  // the sales under a second number
    // Only written: one products record per frame, added to the scale's products.
    ProductAdditionsFile = 101,
};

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
