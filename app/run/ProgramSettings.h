#pragma once

#include <QByteArrayView>
#include <QString>
#include <climits>
#include <optional>

#include "data/CsvReader.h"
#include "data/IniFile.h"
#include "data/Wording.h"

namespace tarvonix {

// A setting of ours in [Global] of "Tarvonix.ini": a whole decimal number within its range. A
// value written otherwise is refused rather than guessed at, so that a run never does what the
// settings did not mean.
struct NumberSetting {
    const char* key;
    int minimum;
    int maximum;
    int fallback;  // when the key is missing or its value empty
};

namespace Setting {
// Up to how many scales found are served without asking; 0 or less always asks.
inline constexpr NumberSetting Autoload{"Autoload", INT_MIN, INT_MAX, 1};
// How many scales a job serves at once.
inline constexpr NumberSetting Parallel{"Parallel", 1, INT_MAX, 1};
// How long the window shows the summary of a run that fell short; 0 closes it at once.
inline constexpr NumberSetting SummarySeconds{"SummarySeconds", 0, INT_MAX, 30};
// How many days the archive keeps a run's folder; 0 deletes what the clean-up would archive.
inline constexpr NumberSetting ArchiveDays{"ArchiveDays", 0, INT_MAX, 30};
// How many of the newest run folders the archive keeps whatever their dates, so that a clock set
// wrong at one run does not cost the files of another.
inline constexpr NumberSetting ArchiveRuns{"ArchiveRuns", 1, INT_MAX, 30};
}  // namespace Setting

inline constexpr NumberSetting NumberSettings[] = {Setting::Autoload, Setting::Parallel,
                                                   Setting::SummarySeconds, Setting::ArchiveDays,
                                                   Setting::ArchiveRuns};

// `text` as a person means a whole number: blanks around it dropped, an optional sign and decimal
// digits. nullopt for anything else ("365 days", "0x10", "1e3") or a number outside the range.
std::optional<int> ReadWholeNumber(QByteArrayView text, int minimum, int maximum);

// Why the value of `setting` in `ini` cannot be used, naming the setting, the value and `path`,
// the settings file as the user knows it; empty when it can (or is missing, or empty).
Wording SettingError(const IniFile& ini, const NumberSetting& setting, const QString& path);

// [Global] CsvQuotes: how the quotes of the CSV files read are taken: "auto" (the default: as
// each file shows), "spreadsheet" (always as quoting) or "literal" (never: every byte as it
// stands). Blanks around and the case of the letters do not matter.
inline constexpr char CsvQuotesKey[] = "CsvQuotes";
// Why its value cannot be used, as SettingError; empty when it can.
Wording CsvQuotesError(const IniFile& ini, const QString& path);
// Its value; throws RunError with CsvQuotesError when it cannot be used.
CsvQuotes CsvQuotesValue(const IniFile& ini, const QString& path);

// The first such error of all our settings; empty when every one reads.
Wording SettingsError(const IniFile& ini, const QString& path);

// The value of `setting`: its fallback when missing or empty. Throws RunError with SettingError
// when the value cannot be used.
int SettingValue(const IniFile& ini, const NumberSetting& setting, const QString& path);

}  // namespace tarvonix
