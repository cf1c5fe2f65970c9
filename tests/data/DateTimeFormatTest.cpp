/*
 * Checks the conversion between date fields and text in both directions: Append writes a regional
 * format, Parse reads one with some tolerance, and ParseIso reads a fixed form with none. The last
 * test covers which Qt format strings count as numeric. Parsed results are compared as a line of
 * numbers, so a failed case shows the date that was read.
 */
#include <gtest/gtest.h>

#include "data/DateTimeFormat.h"

using namespace tarvonix;

namespace {

std::string Render(const DateTimeFormat& format, DateTimeFields fields) {
    std::string out;
    format.Append(out, fields);
    return out;
}

// A space follows every number, the last one too, so the expected texts must end in a space. No
// result becomes "invalid".
std::string Fields(const std::optional<DateTimeFields>& fields) {
    if (!fields)
        return "invalid";
    std::string out;
    for (int v :
         {fields->year, fields->month, fields->day, fields->hour, fields->minute, fields->second})
        out += std::to_string(v) + " ";
    return out;
}

std::string ParsedBack(const DateTimeFormat& format, std::string_view text) {
    return Fields(format.Parse(text));
}

}  // namespace

TEST(DateTimeFormat, RendersTheRegionalFormats) {
    const DateTimeFormat russian(QStringLiteral("dd.MM.yyyy"), QStringLiteral("H:mm:ss"));
    const DateTimeFormat us(QStringLiteral("M/d/yy"), QStringLiteral("h:mm:ss AP"));
    const DateTimeFormat iso(QStringLiteral("yyyy-MM-dd"), QStringLiteral("'h'HH'm'mm"));
    struct Case {
        const DateTimeFormat& format;
        DateTimeFields fields;
        const char* text;
    };
    // A time of exactly midnight is left out and the date stands alone; any other time is written
    // in full. On the 12-hour clock hour 0 shows as 12 AM and 14 as 2 PM. Letters in single quotes
    // are copied as text, which gives "h14m03".
    const Case cases[] = {
        {russian, {2025, 6, 1, 0, 0, 0}, "01.06.2025"},
        {russian, {2025, 6, 1, 9, 5, 0}, "01.06.2025 9:05:00"},
        {us, {2025, 6, 1, 0, 30, 0}, "6/1/25 12:30:00 AM"},
        {us, {2025, 6, 1, 14, 30, 0}, "6/1/25 2:30:00 PM"},
        {iso, {2025, 6, 1, 14, 3, 0}, "2025-06-01 h14m03"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Render(c.format, c.fields), c.text) << c.text;
}

TEST(DateTimeFormat, ReadsDatesInTheFormatsOrder) {
    const DateTimeFormat russian(QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm:ss"));
    const DateTimeFormat us(QStringLiteral("MM/dd/yyyy"), QStringLiteral("h:mm:ss AP"));
    struct Case {
        const DateTimeFormat& format;
        const char* text;
        const char* fields;
    };
    // Leading zeros may be missing, a year of two digits is taken as 20xx here, and seconds may be
    // left out, but an hour without minutes is refused. The separator must be the one of the
    // format. Days are checked against the calendar: 29 February passes in 2024 and fails in 2025.
    // With AM or PM, hour 13 is out of range, while "am" may be in small letters.
    const Case cases[] = {
        {russian, "01.06.2025", "2025 6 1 0 0 0 "},
        {russian, "1.6.25", "2025 6 1 0 0 0 "},
        {russian, "29.02.2024 23:59:59", "2024 2 29 23 59 59 "},
        {russian, "01.06.2025  7:05", "2025 6 1 7 5 0 "},
        {russian, "01.06.2025 ", "2025 6 1 0 0 0 "},
        {russian, "29.02.2025", "invalid"},
        {russian, "01.13.2025", "invalid"},
        {russian, "01.06.2025 24:00", "invalid"},
        {russian, "01.06.2025 12", "invalid"},
        {russian, "01.06.2025x", "invalid"},
        {russian, "01/06/2025", "invalid"},
        {russian, "01.06", "invalid"},
        {russian, "01.06.0000", "invalid"},
        {us, "06/01/2025 2:30:00 PM", "2025 6 1 14 30 0 "},
        {us, "06/01/2025 12:30 am", "2025 6 1 0 30 0 "},
        {us, "06/01/2025 13:30 PM", "invalid"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsedBack(c.format, c.text), c.fields) << c.text;
}

TEST(DateTimeFormat, ReadsIsoDates) {
    struct Case {
        const char* text;
        const char* fields;
    };
    // Widths are fixed here: 2026-1-15 fails although a regional format would take a day or month
    // of one digit. Between date and time stands a T or a space. A time needs hour and minute,
    // seconds are optional, and nothing may follow, neither a zone nor the trailing space that
    // Parse accepts.
    const Case cases[] = {
        {"2026-12-15", "2026 12 15 0 0 0 "},
        {"2026-12-15T14:30", "2026 12 15 14 30 0 "},
        {"2026-12-15T14:30:15", "2026 12 15 14 30 15 "},
        {"2026-12-15 14:30:15", "2026 12 15 14 30 15 "},
        {"2024-02-29T23:59:59", "2024 2 29 23 59 59 "},
        {"2025-02-29", "invalid"},
        {"2026-13-15", "invalid"},
        {"2026-12-15T24:00", "invalid"},
        {"2026-12-15T14:60", "invalid"},
        {"0000-12-15", "invalid"},
        {"26-12-15", "invalid"},
        {"2026-1-15", "invalid"},
        {"2026-12-5", "invalid"},
        {"20261215", "invalid"},
        {"2026/12/15", "invalid"},
        {"2026-12-15T", "invalid"},
        {"2026-12-15T14", "invalid"},
        {"2026-12-15T14:30:", "invalid"},
        {"2026-12-15T4:30", "invalid"},
        {"2026-12-15T14:30Z", "invalid"},
        {"2026-12-15T14:30:15+03:00", "invalid"},
        {"2026-12-15 ", "invalid"},
        {"15.12.2026", "invalid"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fields(DateTimeFormat::ParseIso(c.text)), c.fields) << c.text;
}

TEST(DateTimeFormat, NumericFormatsOnly) {
    // Names of months or days (MMM, dddd) and milliseconds (zzz) make a format unfit; the AP
    // marker is accepted although it is written as letters.
    EXPECT_TRUE(DateTimeFormat::IsNumericDateFormat(QStringLiteral("dd.MM.yyyy")));
    EXPECT_FALSE(DateTimeFormat::IsNumericDateFormat(QStringLiteral("d MMM yyyy")));
    EXPECT_FALSE(DateTimeFormat::IsNumericDateFormat(QStringLiteral("dddd, d.M.yyyy")));
    EXPECT_TRUE(DateTimeFormat::IsNumericTimeFormat(QStringLiteral("h:mm:ss AP")));
    EXPECT_FALSE(DateTimeFormat::IsNumericTimeFormat(QStringLiteral("HH:mm:ss zzz")));
}
