#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/CSV.h"

// Reads a CSV file as the program that saved it meant it: quoted or literal fields, UTF-8 or
// Windows-1251, rows that run over several lines.

namespace tarvonix {

// How double quotes in a CSV file are read. Spreadsheets enclose a field in quotes, double the
// quotes inside it, and keep ";" and line breaks inside it; back offices write every byte as it
// stands. Auto reads a file as quoted only when it shows that: a quoted field in its first row,
// or a quoted field that only quoting explains (a doubled quote, ";" or a line break inside).
enum class CsvQuotes { Auto, Spreadsheet, Literal };

// What one CSV file turned out to be.
struct CsvForm {
    bool quoted = false;  // a field of the form "..." is read as its value
    bool utf8 = false;    // its text is UTF-8 and is converted to Windows-1251
};

class CsvReader;
// Each row as read while a file is examined, the reader telling where it stands.
using CsvRowCheck = std::function<void(const CsvReader& reader, const FieldList& fields)>;

// Reads the file at `path` once through for its form, showing every row (as quoting reads it)
// to `eachRow`. Whatever it cannot read is left to the reading that follows, which names it;
// `readThrough` is then false.
CsvForm ExamineCsv(const QString& path,
                   CsvQuotes quotes,
                   size_t maxRowBytes = SIZE_MAX,
                   const CsvRowCheck& eachRow = {},
                   bool* readThrough = nullptr);

class LineReader;

// Reads a CSV file row by row in its form. A quoted row may run over several lines; a line break
// inside a quoted field becomes "|", the break between the lines of a text. A field that opens
// with a quote but does not close as quoting has it is taken as it stands.
class CsvReader {
public:
    CsvReader(const QString& path, CsvForm form, size_t maxRowBytes = SIZE_MAX);
    ~CsvReader();

    bool AtEnd();
    // The next row into `fields`, valid until the next call; its bytes as the file has them (not
    // converted from UTF-8: see ToScaleText). A quoted field that the file ends in is an error
    // (RunError); `column` is then where it opened.
    void ReadRow(FieldList& fields, size_t& column);
    // The row read last, the first being 1, counted as a spreadsheet shows them.
    qint64 Row() const { return row_; }
    // The length of its lines without their breaks.
    qint64 RowLength() const { return rowLength_; }
    // Only separators and blanks, or nothing: a row a spreadsheet leaves empty.
    bool Blank() const;
    // The row read last as the file has it, its lines joined by LF, and whether it has more
    // than one.
    std::string_view Raw() const { return raw_; }
    bool Joined() const { return joined_; }
    // For ExamineCsv: what the rows read so far showed.
    bool ShowedQuoting() const { return showedQuoting_; }
    bool AllUtf8() const { return allUtf8_; }
    bool AnyNonAscii() const { return anyNonAscii_; }
    bool Bom() const { return bom_; }

private:
    bool NextLine(std::string& into);
    // Fields of raw_ from `at` on; false when a quoted field is still open at its end.
    bool ParseFrom(size_t& at);

    std::unique_ptr<LineReader> lines_;
    std::deque<std::string> pending_;  // lines given back by a field that turned out unquoted
    std::string line_;
    std::string raw_;     // the row as the file has it, its lines joined by LF
    std::string values_;  // the fields' values, one after another
    std::vector<std::pair<size_t, size_t>> spans_;
    CsvForm form_;
    size_t maxRowBytes_;
    qint64 row_ = 0;
    qint64 rowLength_ = 0;
    bool showedQuoting_ = false;
    bool allUtf8_ = true;
    bool anyNonAscii_ = false;
    bool joined_ = false;  // raw_ holds more than one line
    bool firstLine_ = true;
    bool bom_ = false;
};

// Converts the UTF-8 `fields` to Windows-1251 into `store`, the fields then viewing it. A
// character the code page lacks is an error (RunError) naming it; `column` is then its field. In
// `amountColumn` a narrow no-break space, a thousands separator, becomes a no-break space.
void ToScaleText(FieldList& fields, std::string& store, size_t& column, size_t amountColumn);

}  // namespace tarvonix
