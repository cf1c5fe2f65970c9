/*
 * Reads and checks the [Global] settings: whole numbers that each have a range, and one setting
 * whose value is a word. Both kinds have a check that returns an empty Wording when the value can
 * be used, and a getter that runs this check first, throws RunError with its text, and only then
 * reads the value. Missing and blank values pass the checks, and the defaults come in when the
 * value is read. SettingsError runs the same checks in turn, so its first complaint is worded as
 * the getter of that setting would throw it.
 */
#include "app/run/ProgramSettings.h"

#include "data/RunError.h"
#include "data/Windows1251.h"

namespace tarvonix {

std::optional<int> ReadWholeNumber(QByteArrayView text, int minimum, int maximum) {
    const QByteArray trimmed = text.toByteArray().trimmed();
    qsizetype at = 0;
    const bool negative = trimmed.startsWith('-');
    if (negative || trimmed.startsWith('+'))
        ++at;
    // Blank text and a lone sign both end here; without this test they would go on to read as 0.
    if (at == trimmed.size())
        return std::nullopt;
    qint64 number = 0;
    for (; at < trimmed.size(); ++at) {
        const char c = trimmed[at];
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + (c - '0');
        // Past every int already: a longer run of digits cannot come back into range.
        if (number > qint64(INT_MAX) + 1)
            return std::nullopt;
    }
    if (negative)
        number = -number;
    // The digits may have come to 2147483648, one past INT_MAX: with a minus that is INT_MIN and
    // can be in range, without one it fails here.
    if (number < minimum || number > maximum)
        return std::nullopt;
    return int(number);
}

Wording SettingError(const IniFile& ini, const NumberSetting& setting, const QString& path) {
    const std::optional<QByteArray> value = ini.Value("Global", setting.key);
    if (!value || value->trimmed().isEmpty() ||
        ReadWholeNumber(*value, setting.minimum, setting.maximum))
        return {};
    return Translated("Settings",
                      "[Global] %1=\"%2\" in \"%3\" is not a whole number from %4 to %5")
        .arg(QString::fromLatin1(setting.key))
        .arg(FromWindows1251(*value))
        .arg(path)
        .arg(setting.minimum)
        .arg(setting.maximum);
}

namespace {

// The words must stay in lower case, since the value is lowered before it is compared.
// CsvQuotesError spells them out again in its message, so a new word has to be added there too.
constexpr std::pair<const char*, CsvQuotes> CsvQuotesWords[] = {
    {"auto", CsvQuotes::Auto},
    {"spreadsheet", CsvQuotes::Spreadsheet},
    {"literal", CsvQuotes::Literal},
};

// The value of CsvQuotes; nullopt when it is none of the words.
std::optional<CsvQuotes> ReadCsvQuotes(const IniFile& ini) {
    const std::optional<QByteArray> value = ini.Value("Global", CsvQuotesKey);
    const QByteArray word = value ? value->trimmed().toLower() : QByteArray();
    if (word.isEmpty())
        return CsvQuotes::Auto;
    for (const auto& [text, quotes] : CsvQuotesWords) {
        if (word == text)
            return quotes;
    }
    return std::nullopt;
}

}  // namespace

Wording CsvQuotesError(const IniFile& ini, const QString& path) {
    if (ReadCsvQuotes(ini))
        return {};
    // A missing key reads as Auto, so at this point the key is there and its value can be
    // dereferenced.
    return Translated("Settings", "[Global] %1=\"%2\" in \"%3\" is not one of %4")
        .arg(QString::fromLatin1(CsvQuotesKey))
        .arg(FromWindows1251(*ini.Value("Global", CsvQuotesKey)))
        .arg(path)
        .arg(QStringLiteral("auto, spreadsheet, literal"));
}

CsvQuotes CsvQuotesValue(const IniFile& ini, const QString& path) {
    if (const Wording error = CsvQuotesError(ini, path); !error.isEmpty())
        throw RunError::FromText(error);
    return *ReadCsvQuotes(ini);
}

Wording SettingsError(const IniFile& ini, const QString& path) {
    for (const NumberSetting& setting : NumberSettings) {
        if (Wording error = SettingError(ini, setting, path); !error.isEmpty())
            return error;
    }
    return CsvQuotesError(ini, path);
}

int SettingValue(const IniFile& ini, const NumberSetting& setting, const QString& path) {
    if (const Wording error = SettingError(ini, setting, path); !error.isEmpty())
        throw RunError::FromText(error);
    const std::optional<QByteArray> value = ini.Value("Global", setting.key);
    if (!value || value->trimmed().isEmpty())
        return setting.fallback;
    return *ReadWholeNumber(*value, setting.minimum, setting.maximum);
}

}  // namespace tarvonix
