/*
 * Feeds single ini lines to the settings reader and checks that reading a value and reporting an
 * error agree. Each table row is placed under [Global] and parsed from memory, with the path
 * passed separately so that messages can name it. An accepted row must give an empty error and the
 * expected value. A refused row must give an error naming the setting, the value and the file, and
 * asking for the value must throw RunError.
 */
#include <gtest/gtest.h>

#include <climits>

#include "app/run/ProgramSettings.h"
#include "data/RunError.h"

using namespace tarvonix;

// Each of our settings read as a person means it, or refused with the setting, the value and the
// file named: never a guess, never the default in place of what was written.
TEST(Settings, ReadAsMeantOrRefused) {
    // The setting is held by reference, so a row checks the Setting constant itself and that
    // constant must outlive the table.
    struct Case {
        const NumberSetting& setting;
        QByteArray line;           // in [Global]; empty for none
        std::optional<int> value;  // nullopt: refused
    };
    // The rows pin both edges of a range: 2147483647 is accepted and 2147483648 refused, while
    // Autoload goes down to -2147483648. A leading zero does not mean octal: 040 is 40, not 32.
    const Case cases[] = {
        // Missing or empty: the default.
        {Setting::ArchiveDays, "", 30},
        {Setting::ArchiveDays, "ArchiveDays=", 30},
        {Setting::ArchiveDays, "ArchiveDays=   ", 30},
        {Setting::ArchiveRuns, "", 30},
        {Setting::Autoload, "", 1},
        {Setting::Parallel, "", 1},
        {Setting::SummarySeconds, "", 30},
        // Whole numbers in range, blanks and quotes around them dropped.
        {Setting::ArchiveDays, "ArchiveDays=0", 0},
        {Setting::ArchiveDays, "archivedays = 365 ", 365},
        {Setting::ArchiveDays, "ArchiveDays=\"40\"", 40},
        {Setting::ArchiveDays, "ArchiveDays=\t040", 40},
        {Setting::ArchiveDays, "ArchiveDays=+7", 7},
        {Setting::ArchiveDays, "ArchiveDays=2147483647", INT_MAX},
        {Setting::ArchiveRuns, "ArchiveRuns=1", 1},
        {Setting::Autoload, "Autoload=-1", -1},  // always asks
        {Setting::Autoload, "Autoload=0", 0},
        {Setting::Autoload, "Autoload=-2147483648", INT_MIN},
        {Setting::Parallel, "Parallel=4", 4},
        {Setting::SummarySeconds, "SummarySeconds=0", 0},
        // Anything else.
        {Setting::ArchiveDays, "ArchiveDays=-1", std::nullopt},
        {Setting::ArchiveDays, "ArchiveDays=99999999999", std::nullopt},
        {Setting::ArchiveDays, "ArchiveDays=2147483648", std::nullopt},
        {Setting::ArchiveDays, "ArchiveDays=365 ; a year", std::nullopt},
        {Setting::ArchiveDays, "ArchiveDays=365 days", std::nullopt},
        {Setting::ArchiveDays, "ArchiveDays=abc", std::nullopt},
        {Setting::ArchiveDays, "ArchiveDays=0x10", std::nullopt},
        {Setting::ArchiveDays, "ArchiveDays=$10", std::nullopt},
        {Setting::ArchiveDays, "ArchiveDays=1.5", std::nullopt},
        {Setting::ArchiveDays, "ArchiveDays=1e3", std::nullopt},
        {Setting::ArchiveDays, "ArchiveDays=-", std::nullopt},
        {Setting::ArchiveDays, "ArchiveDays=3 0", std::nullopt},
        {Setting::ArchiveRuns, "ArchiveRuns=0", std::nullopt},
        {Setting::Autoload, "Autoload=-2147483649", std::nullopt},
        {Setting::Autoload, "Autoload=one", std::nullopt},
        {Setting::Parallel, "Parallel=0", std::nullopt},
        {Setting::SummarySeconds, "SummarySeconds=-5", std::nullopt},
    };
    const QString path = QStringLiteral("C:/shop/Tarvonix.ini");
    for (const Case& c : cases) {
        const IniFile ini = IniFile::Parse("[Global]\r\n" + c.line + "\r\n");
        const std::string trace = c.setting.key + std::string(": ") + c.line.toStdString();
        const Wording error = SettingError(ini, c.setting, path);
        EXPECT_EQ(error.isEmpty(), c.value.has_value()) << trace;
        // The check over all settings must give the same wording as the check of this one. The
        // other settings are absent from the ini, so their defaults must add no error of their
        // own.
        EXPECT_EQ(SettingsError(ini, path), error) << trace;
        if (c.value) {
            EXPECT_EQ(SettingValue(ini, c.setting, path), *c.value) << trace;
            continue;
        }
        // For "ArchiveDays=365 ; a year" the '=' is at index 11, so the text from 12 on, "365 ; a
        // year", must appear whole in the message, not only its numeric start.
        const QByteArray value = c.line.mid(c.line.indexOf('=') + 1).trimmed();
        for (const QString& text : {error.Logged(), error.Shown()}) {
            EXPECT_TRUE(text.contains(QLatin1String(c.setting.key))) << trace;
            EXPECT_TRUE(text.contains(QString::fromLatin1(value))) << trace;
            // The path is expected exactly as passed in, forward slashes included.
            EXPECT_TRUE(text.contains(path)) << trace;
        }
        EXPECT_THROW(SettingValue(ini, c.setting, path), RunError) << trace;
    }
}

// A value in Windows-1251 is named as the user wrote it.
TEST(Settings, ARefusedValueIsNamedInItsLetters) {
    const IniFile ini = IniFile::Parse("[Global]\r\nArchiveDays=\xE3\xEE\xE4\r\n");  // "год"
    // The expected text includes the quotation marks around the value. Bytes E3 EE E4 decoded as
    // Latin-1 would give other letters and fail here.
    EXPECT_TRUE(SettingsError(ini, QStringLiteral("Tarvonix.ini"))
                    .Logged()
                    .contains(QStringLiteral("\"год\"")));
}

// CsvQuotes takes one of its words; anything else is refused as a number setting's wrong value is.
TEST(Settings, CsvQuotesTakesItsWords) {
    // Case is ignored in both the key and the word, and surrounding quotes are dropped. A number
    // does not select a word by position, and a trailing ';' stays part of the value, so
    // "literal;" is refused.
    const std::pair<QByteArray, std::optional<CsvQuotes>> cases[] = {
        {"", CsvQuotes::Auto},
        {"CsvQuotes=", CsvQuotes::Auto},
        {"CsvQuotes=auto", CsvQuotes::Auto},
        {"csvquotes = Spreadsheet ", CsvQuotes::Spreadsheet},
        {"CsvQuotes=\"literal\"", CsvQuotes::Literal},
        {"CsvQuotes=yes", std::nullopt},
        {"CsvQuotes=1", std::nullopt},
        {"CsvQuotes=literal;", std::nullopt},
    };
    const QString path = QStringLiteral("C:/shop/Tarvonix.ini");
    for (const auto& [line, value] : cases) {
        const IniFile ini = IniFile::Parse("[Global]\r\n" + line + "\r\n");
        const Wording error = SettingsError(ini, path);
        EXPECT_EQ(error.isEmpty(), value.has_value()) << line.constData();
        if (value) {
            EXPECT_EQ(CsvQuotesValue(ini, path), *value) << line.constData();
            continue;
        }
        EXPECT_EQ(error, CsvQuotesError(ini, path));
        for (const QString& text : {error.Logged(), error.Shown()}) {
            // The value is not trimmed here, so a refused row with blanks after '=' would need
            // them in the message too.
            EXPECT_TRUE(text.contains(QLatin1String("CsvQuotes")) && text.contains(path) &&
                        text.contains(QString::fromLatin1(line.mid(line.indexOf('=') + 1))))
                << text.toStdString();
        }
        EXPECT_THROW(CsvQuotesValue(ini, path), RunError) << line.constData();
    }
}
