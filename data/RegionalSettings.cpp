#include "data/RegionalSettings.h"

#include <langinfo.h>
#include <QLocale>
#include <QRegularExpression>
#include <climits>

#include "data/DateTimeFormat.h"
#include "data/Windows1251.h"

namespace tarvonix {

RegionalSettings SystemRegionalSettings() {
    RegionalSettings settings;
    const QLocale locale = QLocale::system();

    const QByteArray separator = ToWindows1251(locale.decimalPoint());
    settings.decimalSeparator = separator.size() == 1 ? separator[0] : '.';

    // FRAC_DIGITS is CHAR_MAX where the locale does not set it.
    const int fracDigits = static_cast<unsigned char>(*nl_langinfo(FRAC_DIGITS));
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
