/*
 * Turns dates and times into text and back, following a regional short date and long time format.
 * The constructor compiles both formats into token lists and derives from them the field order and
 * separators. Append walks the tokens, while Parse ignores them and relies only on that order and
 * those separators, so a change to what the constructor derives changes what can be read. ParseIso
 * needs no format and has its own fixed layout. Both readers collect numbers first and let
 * IsValidDateTime decide whether they form a real date, returning nullopt otherwise.
 */
#include "data/DateTimeFormat.h"
#include "data/Windows1251.h"

namespace tarvonix {
namespace {

// Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be known to lie in 1..12, since it indexes the table directly.
int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Digits are gathered lowest first, padded with zeros up to the width, then written in reverse: 7
// with width 2 is stored as '7', '0' and comes out as "07". The width is a minimum, so a longer
// number is never cut.
void AppendNumber(std::string& out, int value, int width) {
    char digits[12];
    int n = 0;
    unsigned v = unsigned(value < 0 ? -value : value);
    // The body runs at least once, so that 0 still gives a digit.
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n < width)
        digits[n++] = '0';
    while (n)
        out.push_back(digits[--n]);
}

// Reads 1 to `maxDigits` decimal digits at `pos`.
bool ReadNumber(std::string_view text, size_t& pos, int maxDigits, int& value, int* digitCount) {
    int count = 0;
    value = 0;
    // The digit limit also keeps the value from overflowing: callers ask for at most 4, so it
    // stays within 9999. Further digits are left at the position, where the caller's next check
    // meets them.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && count < maxDigits) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++count;
    }
    if (digitCount)
        *digitCount = count;
    return count > 0;
}

// Advances only on a match, so a caller can try one character and then another at the same place,
// or treat a separator as optional.
bool ReadChar(std::string_view text, size_t& pos, char c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// Reads exactly `digits` decimal digits at `pos`.
bool ReadDigits(std::string_view text, size_t& pos, int digits, int& value) {
    int count = 0;
    // A longer run of digits passes here with its excess unread; it is the separator or end
    // expected next that refuses it.
    return ReadNumber(text, pos, digits, value, &count) && count == digits;
}

size_t SkipBlanks(std::string_view text, size_t pos) {
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    return pos;
}

// Letters between apostrophes are literal text and may be anything. A doubled apostrophe switches
// the state twice and so leaves it unchanged.
bool LettersWithin(const QString& format, QStringView allowed) {
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c.isLetter() && !allowed.contains(c))
            return false;
    }
    return true;
}

}  // namespace

bool IsValidDateTime(const DateTimeFields& f) {
    // The order of the tests matters: the month is checked before DaysInMonth uses it as an index.
    return f.year >= 1 && f.year <= 9999 && f.month >= 1 && f.month <= 12 && f.day >= 1 &&
           f.day <= DaysInMonth(f.year, f.month) && f.hour >= 0 && f.hour <= 23 && f.minute >= 0 &&
           f.minute <= 59 && f.second >= 0 && f.second <= 59;
}

// Names of days and months are refused because Parse reads digits only, and Compile would turn
// "ddd" into a two-digit day.
bool DateTimeFormat::IsNumericDateFormat(const QString& format) {
    return LettersWithin(format, u"dMy") && format.contains(u'd') && format.contains(u'M') &&
           format.contains(u'y') && !format.contains(QStringLiteral("ddd")) &&
           !format.contains(QStringLiteral("MMM"));
}

bool DateTimeFormat::IsNumericTimeFormat(const QString& format) {
    return LettersWithin(format, u"hHmsAPap") && format.contains(u'm') &&
           (format.contains(u'h') || format.contains(u'H'));
}

std::vector<DateTimeFormat::Token> DateTimeFormat::Compile(const QString& format, bool* hasAmPm) {
    std::vector<Token> tokens;
    // Neighbouring pieces of text are joined into one token, so the constructor can judge a
    // separator by the token's first character and trailing blanks by its whole content.
    auto literal = [&](const QString& text) {
        const QByteArray bytes = ToWindows1251(text);
        if (!tokens.empty() && tokens.back().kind == Kind::Literal)
            tokens.back().literal.append(bytes.constData(), size_t(bytes.size()));
        else
            tokens.push_back({Kind::Literal, bytes.toStdString()});
    };
    *hasAmPm = false;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = format[i];
        if (c == u'\'') {
            // An apostrophe left open takes the rest of the format as text. Two in a row stand for
            // one apostrophe.
            qsizetype close = format.indexOf(u'\'', i + 1);
            if (close < 0)
                close = n;
            literal(close == i + 1 ? QStringLiteral("'") : format.mid(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        // The length of a run of equal letters selects the field's form: "d" gives 5, "dd" gives
        // 05.
        qsizetype run = 1;
        while (i + run < n && format[i + run] == c)
            ++run;
        const char letter = c.toLatin1();
        // Tested before the switch because this field is made of two different letters, which a
        // run of equal ones cannot express. The case of the first letter decides the case written.
        if ((letter == 'A' || letter == 'a') && i + 1 < n &&
            (format[i + 1] == u'P' || format[i + 1] == u'p')) {
            tokens.push_back({letter == 'A' ? Kind::AmPmUpper : Kind::AmPmLower, {}});
            *hasAmPm = true;
            i += 2;
            continue;
        }
        const bool two = run >= 2;
        switch (letter) {
            case 'd':
                tokens.push_back({two ? Kind::Day2 : Kind::Day, {}});
                break;
            case 'M':
                tokens.push_back({two ? Kind::Month2 : Kind::Month, {}});
                break;
            case 'y':
                // Fewer than four letters give the last two digits of the year.
                tokens.push_back({run >= 4 ? Kind::Year4 : Kind::Year2, {}});
                break;
            case 'H':
                tokens.push_back({two ? Kind::Hour2 : Kind::Hour, {}});
                break;
            case 'h':
                tokens.push_back({two ? Kind::Hour12_2 : Kind::Hour12, {}});
                break;
            case 'm':
                tokens.push_back({two ? Kind::Minute2 : Kind::Minute, {}});
                break;
            case 's':
                tokens.push_back({two ? Kind::Second2 : Kind::Second, {}});
                break;
            case 't':
            case 'z':
                break;  // time zone and milliseconds: the files carry neither
            default:
                literal(format.mid(i, run));
                break;
        }
        i += run;
    }
    return tokens;
}

DateTimeFormat::DateTimeFormat(const QString& shortDate, const QString& longTime) {
    bool dateAmPm = false;
    bool timeAmPm = false;
    date_ = Compile(shortDate, &dateAmPm);
    time_ = Compile(longTime, &timeAmPm);
    // Without an AM/PM field, "h" counts the hours of the whole day.
    if (!timeAmPm) {
        // This has to wait until the whole format is compiled, as the AM/PM field may come after
        // the hour. With "h:mm", 15:30 is then written as 15:30 and not as 3:30.
        for (Token& t : time_) {
            if (t.kind == Kind::Hour12)
                t.kind = Kind::Hour;
            else if (t.kind == Kind::Hour12_2)
                t.kind = Kind::Hour2;
        }
    }
    // A dropped field can leave its blank behind: "HH:mm:ss t" compiles to the seconds followed by
    // " ", which would end every written time.
    while (!time_.empty() && time_.back().kind == Kind::Literal &&
           time_.back().literal.find_first_not_of(' ') == std::string::npos)
        time_.pop_back();

    int position = 0;
    bool separatorFound = false;
    // For "yyyy-MM-dd" this gives the separator '-' and the order 2, 1, 0. Only the first text
    // that does not start with a blank counts, so words after the date do not replace the
    // separator.
    for (const Token& t : date_) {
        if (t.kind == Kind::Literal) {
            if (!separatorFound && !t.literal.empty() && t.literal[0] != ' ') {
                dateSeparator_ = t.literal[0];
                separatorFound = true;
            }
            continue;
        }
        const int field = (t.kind == Kind::Day || t.kind == Kind::Day2)       ? 0
                          : (t.kind == Kind::Month || t.kind == Kind::Month2) ? 1
                                                                              : 2;
        // The order has three places; fields beyond the third are still written but not recorded
        // here.
        if (position < 3)
            order_[position++] = field;
    }
    for (const Token& t : time_) {
        if (t.kind == Kind::Literal && !t.literal.empty() && t.literal[0] != ' ') {
            timeSeparator_ = t.literal[0];
            break;
        }
    }
}

void DateTimeFormat::AppendTokens(std::string& out,
                                  const std::vector<Token>& tokens,
                                  const DateTimeFields& f) const {
    for (const Token& t : tokens) {
        switch (t.kind) {
            case Kind::Literal:
                out += t.literal;
                break;
            case Kind::Day:
                AppendNumber(out, f.day, 1);
                break;
            case Kind::Day2:
                AppendNumber(out, f.day, 2);
                break;
            case Kind::Month:
                AppendNumber(out, f.month, 1);
                break;
            case Kind::Month2:
                AppendNumber(out, f.month, 2);
                break;
            case Kind::Year2:
                AppendNumber(out, f.year % 100, 2);
                break;
            case Kind::Year4:
                AppendNumber(out, f.year, 4);
                break;
            case Kind::Hour:
                AppendNumber(out, f.hour, 1);
                break;
            case Kind::Hour2:
                AppendNumber(out, f.hour, 2);
                break;
            case Kind::Hour12:
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                AppendNumber(out, f.hour % 12 == 0 ? 12 : f.hour % 12, 1);
                break;
            case Kind::Hour12_2:
                AppendNumber(out, f.hour % 12 == 0 ? 12 : f.hour % 12, 2);
                break;
            case Kind::Minute:
                AppendNumber(out, f.minute, 1);
                break;
            case Kind::Minute2:
                AppendNumber(out, f.minute, 2);
                break;
            case Kind::Second:
                AppendNumber(out, f.second, 1);
                break;
            case Kind::Second2:
                AppendNumber(out, f.second, 2);
                break;
            case Kind::AmPmUpper:
                out += f.hour < 12 ? "AM" : "PM";
                break;
            case Kind::AmPmLower:
                out += f.hour < 12 ? "am" : "pm";
                break;
        }
    }
}

void DateTimeFormat::Append(std::string& out, const DateTimeFields& fields) const {
    AppendTokens(out, date_, fields);
    // Midnight is left out without loss: Parse gives a date without a time the hour, minute and
    // second 0.
    if (fields.hour == 0 && fields.minute == 0 && fields.second == 0)
        return;
    out.push_back(' ');
    AppendTokens(out, time_, fields);
}

std::optional<DateTimeFields> DateTimeFormat::Parse(std::string_view text) const {
    size_t pos = 0;
    // Numbers are kept in written order and assigned to day, month and year afterwards through the
    // order.
    int numbers[3];
    int yearDigits = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && !ReadChar(text, pos, dateSeparator_))
            return std::nullopt;
        int digits = 0;
        if (!ReadNumber(text, pos, 4, numbers[i], &digits))
            return std::nullopt;
        // The count of digits is needed because the value alone cannot tell "24", which becomes
        // 2024, from "0024", which stays 24.
        if (order_[i] == 2)
            yearDigits = digits;
    }
    DateTimeFields f;
    for (int i = 0; i < 3; ++i) {
        switch (order_[i]) {
            case 0:
                f.day = numbers[i];
                break;
            case 1:
                f.month = numbers[i];
                break;
            default:
                f.year = numbers[i];
                break;
        }
    }
    // A year of one or two digits belongs to this century.
    if (yearDigits <= 2)
        f.year += 2000;

    const size_t afterDate = pos;
    pos = SkipBlanks(text, pos);
    // Blanks alone after the date are accepted and leave the time at zero.
    if (pos < text.size()) {
        if (pos == afterDate)
            return std::nullopt;  // a time must be set apart by a blank
        if (!ReadNumber(text, pos, 2, f.hour, nullptr) || !ReadChar(text, pos, timeSeparator_) ||
            !ReadNumber(text, pos, 2, f.minute, nullptr))
            return std::nullopt;
        // Seconds are optional, but once their separator is read they must follow: "12:30:" is
        // refused.
        if (ReadChar(text, pos, timeSeparator_) && !ReadNumber(text, pos, 2, f.second, nullptr))
            return std::nullopt;
        pos = SkipBlanks(text, pos);
        if (pos + 2 <= text.size()) {
            // Clearing this bit turns a lower-case ASCII letter into upper case, so "pm" and "PM"
            // read alike.
            const char a = char(text[pos] & ~0x20);
            const char m = char(text[pos + 1] & ~0x20);
            if ((a == 'A' || a == 'P') && m == 'M') {
                if (f.hour < 1 || f.hour > 12)
                    return std::nullopt;
                // The remainder maps 12 to 0 before the half day is added: 12 AM becomes 0, 12 PM
                // becomes 12 and 1 PM becomes 13.
                f.hour = f.hour % 12 + (a == 'P' ? 12 : 0);
                pos = SkipBlanks(text, pos + 2);
            }
        }
        // Anything not consumed makes the whole text invalid, including a fifth digit of the
        // seconds or an unknown word.
        if (pos != text.size())
            return std::nullopt;
    }
    if (!IsValidDateTime(f))
        return std::nullopt;
    return f;
}

std::optional<DateTimeFields> DateTimeFormat::ParseIso(std::string_view text) {
    DateTimeFields f;
    size_t pos = 0;
    // Fixed widths make "2024-5-6" invalid here, and unlike Parse no century is added to the year.
    if (!ReadDigits(text, pos, 4, f.year) || !ReadChar(text, pos, '-') ||
        !ReadDigits(text, pos, 2, f.month) || !ReadChar(text, pos, '-') ||
        !ReadDigits(text, pos, 2, f.day))
        return std::nullopt;
    if (pos < text.size()) {
        if (!ReadChar(text, pos, 'T') && !ReadChar(text, pos, ' '))
            return std::nullopt;
        if (!ReadDigits(text, pos, 2, f.hour) || !ReadChar(text, pos, ':') ||
            !ReadDigits(text, pos, 2, f.minute))
            return std::nullopt;
        if (ReadChar(text, pos, ':') && !ReadDigits(text, pos, 2, f.second))
            return std::nullopt;
        // Trailing blanks and zone marks such as "Z" are refused, as nothing may follow the time.
        if (pos != text.size())
            return std::nullopt;
    }
    if (!IsValidDateTime(f))
        return std::nullopt;
    return f;
}

}  // namespace tarvonix
