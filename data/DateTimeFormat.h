#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvonix {

struct DateTimeFields {
    int year = 0;  // full year
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// True when the fields name a date of years 1..9999 and a time of day.
bool IsValidDateTime(const DateTimeFields& fields);

// The short date and long time formats of the regional settings (Qt's format letters), compiled
// once so that rows are rendered and read without allocating.
class DateTimeFormat {
public:
    DateTimeFormat(const QString& shortDate, const QString& longTime);

    // Appends the date, then a blank and the time unless the time is 00:00:00.
    void Append(std::string& out, const DateTimeFields& fields) const;

    // Reads a date in the short date format's order and separator, optionally followed by
    // blanks and a time (hours, minutes, optional seconds, optional AM/PM).
    std::optional<DateTimeFields> Parse(std::string_view text) const;

    // Reads an ISO 8601 date, yyyy-MM-dd, optionally followed by "T" or a blank and a time,
    // HH:mm or HH:mm:ss; the same in every locale.
    static std::optional<DateTimeFields> ParseIso(std::string_view text);

    // True when the format uses only numeric fields, which Parse can read back.
    static bool IsNumericDateFormat(const QString& format);
    static bool IsNumericTimeFormat(const QString& format);

private:
    enum class Kind {
        Literal,
        Day,
        Day2,
        Month,
        Month2,
        Year2,
        Year4,
        Hour,
        Hour2,
        Hour12,
        Hour12_2,
        Minute,
        Minute2,
        Second,
        Second2,
        AmPmUpper,
        AmPmLower
    };
    struct Token {
        Kind kind;
        std::string literal;
    };
    static std::vector<Token> Compile(const QString& format, bool* hasAmPm);
    void AppendTokens(std::string& out,
                      const std::vector<Token>& tokens,
                      const DateTimeFields& fields) const;

    std::vector<Token> date_;
    std::vector<Token> time_;
    char dateSeparator_ = '.';
    char timeSeparator_ = ':';
    int order_[3] = {0, 1, 2};  // positions of day, month and year in a written date
};

}  // namespace tarvonix
