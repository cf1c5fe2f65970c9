#pragma once

#include <QString>

namespace tarvonix {

// The user's regional settings that the conversions read and write numbers and dates with.
// Everything else is parsed and formatted independently of any locale.
struct RegionalSettings {
    char decimalSeparator = ',';
    int currencyDecimals = 2;  // digits of a money amount after the separator
    QString shortDateFormat = QStringLiteral("dd.MM.yyyy");
    QString longTimeFormat = QStringLiteral("HH:mm:ss");
};

// The settings of the system's locale. Call it once the application object exists: that is what
// switches the C library to the user's locale, where the currency decimals come from.
RegionalSettings SystemRegionalSettings();

}  // namespace tarvonix
