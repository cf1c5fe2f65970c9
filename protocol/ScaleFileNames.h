#pragma once

#include <iterator>

#include "data/ScaleFileKinds.h"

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

// The files a scale holds are numbered 1 to this; the erase command's mask has a bit for each.
inline constexpr int ScaleFileCount = 11;

// The local name of file number `number` (1 to ScaleFileCount), or nullptr for any other number.
// Files 9 and 11 share the names of 1 and 8: the scale hands out the same products and sales
// under two numbers.
inline constexpr const char* ScaleFileName(int number) {
    const ScaleFileKind* kind = KindOf(number);
    return kind ? kind->sharedName : nullptr;
}

// Checked by number alone: a sanitized build cannot compare a table's addresses with null in a
// constant expression.
constexpr bool KindsInNumberOrder() {
    for (int number = 1; number <= ScaleFileCount; ++number) {
        if (ScaleFileKinds[number - 1].number != number)
            return false;
    }
    return std::size(ScaleFileKinds) == ScaleFileCount + 1 &&
           ScaleFileKinds[ScaleFileCount].number == ProductAdditionsFile;
}
static_assert(
    KindsInNumberOrder(),
    "every file a scale holds has its kind, in order, and only the added products follow");

}  // namespace tarvonix
