#pragma once

#include <QtGlobal>

namespace tarvonix {

// What the program does with a received file of a kind.
enum class KindExport {
    None,
    Products,      // into "Products.csv"
    Transactions,  // into "Transact<scale>.csv"
};

// The facts of one kind of scale file, by the number the commands and the command line give it.
struct ScaleFileKind {
    int number;
    // The name every scale's reading of the kind shares in the working folder; null for a kind
    // that is only written.
    const char* sharedName;
    // The shop's word for it on the screen, translated in the context "Outcome".
    const char* title;
    // Whether a scale's own copy adds the number to the name: another kind has the same shared
    // name, since the scale hands out its products and sales under two numbers.
    bool numberedCopy;
    KindExport exported;
};

inline constexpr ScaleFileKind ScaleFileKinds[] = {
    {1, "Products.dat", QT_TRANSLATE_NOOP("Outcome", "products"), false, KindExport::Products},
    {2, "Format.dat", QT_TRANSLATE_NOOP("Outcome", "label formats"), false, KindExport::None},
    {3, "Barcode.dat", QT_TRANSLATE_NOOP("Outcome", "barcodes"), false, KindExport::None},
    {4, "Logo.dat", QT_TRANSLATE_NOOP("Outcome", "logos"), false, KindExport::None},
    {5, "Text.dat", QT_TRANSLATE_NOOP("Outcome", "messages"), false, KindExport::None},
    {6, "Keyboard.dat", QT_TRANSLATE_NOOP("Outcome", "keyboard"), false, KindExport::None},
    {7, "Summary.dat", QT_TRANSLATE_NOOP("Outcome", "totals"), false, KindExport::None},
    {8, "Transact.dat", QT_TRANSLATE_NOOP("Outcome", "sales"), false, KindExport::Transactions},
    {9, "Products.dat", QT_TRANSLATE_NOOP("Outcome", "products"), true, KindExport::None},
    {10, "DateTime.dat", QT_TRANSLATE_NOOP("Outcome", "date and time"), false, KindExport::None},
    {11, "Transact.dat", QT_TRANSLATE_NOOP("Outcome", "sales"), true, KindExport::None},
    {101, nullptr, QT_TRANSLATE_NOOP("Outcome", "added products"), false, KindExport::None},
};

// The facts of kind `number`; null for a number no kind has.
inline constexpr const ScaleFileKind* KindOf(int number) {
    for (const ScaleFileKind& kind : ScaleFileKinds) {
        if (kind.number == number)
            return &kind;
    }
    return nullptr;
}

}  // namespace tarvonix
