#include "data/RegionalSettings.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#endif
#include <QLocale>
#include <QRegularExpression>
#include <climits>

#include "data/DateTimeFormat.h"
#include "data/Windows1251.h"

namespace tarvonix {
namespace {

// The digits of a money amount after the separator, as the user's regional settings give them;
// -1 where they say nothing.
int CurrencyDecimals() {
#ifdef _WIN32
    DWORD digits = 0;
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_ICURRDIGITS | LOCALE_RETURN_NUMBER,
                          reinterpret_cast<LPWSTR>(&digits), sizeof digits / sizeof(WCHAR)) == 0)
        return -1;
    return int(digits);
#else
    // FRAC_DIGITS is CHAR_MAX where the locale does not set it.
    return static_cast<unsigned char>(*nl_langinfo(FRAC_DIGITS));
#endif
}

}  // namespace

RegionalSettings SystemRegionalSettings() {
    RegionalSettings settings;
    const QLocale locale = QLocale::system();

    const QByteArray separator = ToWindows1251(locale.decimalPoint());
    settings.decimalSeparator = separator.size() == 1 ? separator[0] : '.';

    // On Windows QLocale reads the user's regional settings themselves (GetLocaleInfoEx): the
    // separator and the short date are those.
    const int fracDigits = CurrencyDecimals();
    settings.currencyDecimals = fracDigits >= 0 && fracDigits <= 9 ? fracDigits : 2;

    // Only formats that the import can read back are taken; month names and the like are not.
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    if (DateTimeFormat::IsNumericDateFormat(date))
        settings.shortDateFormat = date;
    QString time = locale.timeFormat(QLocale::LongFormat);
    time.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    time = time.trimmed();
    if (DateTimeFormat::IsNumericTimeFormat(time))
        settings.longTimeFormat = time;
    return settings;
}

}  // namespace tarvonix
