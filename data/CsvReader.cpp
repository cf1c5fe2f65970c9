#include "data/CsvReader.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>

#include "data/FileIO.h"
#include "data/RunError.h"
#include "data/Windows1251.h"

namespace tarvonix {
namespace {

constexpr char Quote = '"';

RunError QuoteNeverCloses() {
    return RunError::FromText(
        Translated("RunError",
                   "the quotes that open this field never close: the file ends inside "
                   "them"));
}

}  // namespace

CsvForm ExamineCsv(const QString& path,
                   CsvQuotes quotes,
                   size_t maxRowBytes,
                   const CsvRowCheck& eachRow,
                   bool* readThrough) {
    CsvForm form;
    form.quoted = true;
    CsvReader reader(path, form, maxRowBytes);
    FieldList fields;
    size_t column = 0;
    if (readThrough)
        *readThrough = false;
    try {
        while (!reader.AtEnd()) {
            reader.ReadRow(fields, column);
            if (eachRow)
                eachRow(reader, fields);
        }
        if (readThrough)
            *readThrough = true;
    } catch (const FileError&) {
        throw;
    } catch (const RunError&) {
        // Read again, this row says what is wrong with it.
    }
    form.quoted =
        quotes == CsvQuotes::Spreadsheet || (quotes == CsvQuotes::Auto && reader.ShowedQuoting());
    // A Windows-1251 Russian text is next to never valid UTF-8.
    form.utf8 = reader.Bom() || (reader.AllUtf8() && reader.AnyNonAscii());
    return form;
}

CsvReader::CsvReader(const QString& path, CsvForm form, size_t maxRowBytes)
    : lines_(std::make_unique<LineReader>(path, maxRowBytes)),
      form_(form),
      maxRowBytes_(maxRowBytes) {}

CsvReader::~CsvReader() = default;

bool CsvReader::AtEnd() {
    return pending_.empty() && lines_->AtEnd();
}

bool CsvReader::NextLine(std::string& into) {
    if (!pending_.empty()) {
        into += pending_.front();
        pending_.pop_front();
        return true;
    }
    if (lines_->AtEnd())
        return false;
    std::string_view line = lines_->ReadLine();
    if (firstLine_) {
        firstLine_ = false;
        // A UTF-8 byte order mark says what the file is; it is no part of the first field.
        if (line.substr(0, 3) == "\xEF\xBB\xBF") {
            line.remove_prefix(3);
            bom_ = true;
        }
    }
    if (allUtf8_ || !anyNonAscii_) {
        for (const char c : line) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                anyNonAscii_ = true;
                break;
            }
        }
        allUtf8_ = allUtf8_ && QByteArrayView(line.data(), qsizetype(line.size())).isValidUtf8();
    }
    into += line;
    return true;
}

bool CsvReader::Blank() const {
    for (const char c : raw_) {
        if (c != ';' && c != ' ' && c != '\t')
            return false;
    }
    return true;
}

bool CsvReader::ParseFrom(size_t& at) {
    for (;;) {
        const size_t start = at;
        std::string_view raw(raw_);
        // Only a row joined in search of a quote's end holds line breaks.
        size_t lineEnd = joined_ ? std::min(raw.find('\n', start), raw.size()) : raw.size();
        if (form_.quoted && start < raw.size() && raw[start] == Quote) {
            // Quoted as spreadsheets write it: "" is one quote, and ";" or a line break inside
            // belong to the field. It must close right before ";" or the end of the row.
            std::string value;
            bool shows = row_ == 1;
            size_t i = start + 1;
            for (;;) {
                const size_t close = raw.find(Quote, i);
                if (close == std::string_view::npos)
                    return false;  // still open: the row goes on in the next line
                value.append(raw.substr(i, close - i));
                if (close + 1 < raw.size() && raw[close + 1] == Quote) {
                    value += Quote;
                    shows = true;
                    i = close + 2;
                    continue;
                }
                i = close + 1;
                break;
            }
            if (i == raw.size() || raw[i] == ';') {
                for (char& c : value) {
                    if (c == ';' || c == '\n')
                        shows = true;
                    if (c == '\n')
                        c = '|';
                }
                showedQuoting_ = showedQuoting_ || shows;
                spans_.emplace_back(values_.size(), value.size());
                values_ += value;
                if (i == raw.size())
                    return true;
                at = i + 1;
                continue;
            }
            // Text after the closing quote: not quoting, so the field stands as written, up to
            // the end of its line. Lines joined in search of its end are rows of their own.
            if (lineEnd < raw.size()) {
                std::string_view rest = raw.substr(lineEnd + 1);
                std::vector<std::string> lines;
                for (;;) {
                    const size_t next = rest.find('\n');
                    lines.emplace_back(rest.substr(0, next));
                    if (next == std::string_view::npos)
                        break;
                    rest.remove_prefix(next + 1);
                }
                pending_.insert(pending_.begin(), lines.begin(), lines.end());
                raw_.resize(lineEnd);
                raw = raw_;
                lineEnd = raw.size();
            }
        }
        const size_t end = std::min(raw.find(';', start), lineEnd);
        spans_.emplace_back(values_.size(), end - start);
        values_.append(raw.substr(start, end - start));
        if (end == raw.size())
            return true;
        at = end + 1;
    }
}

void CsvReader::ReadRow(FieldList& fields, size_t& column) {
    fields.clear();
    raw_.clear();
    values_.clear();
    spans_.clear();
    ++row_;
    joined_ = false;
    NextLine(raw_);
    // Without a quote, or not read as quoted, the row is its line cut at every ";".
    if (!form_.quoted || raw_.find(Quote) == std::string::npos) {
        rowLength_ = qint64(raw_.size());
        SplitFields(raw_, fields);
        return;
    }
    size_t at = 0;
    while (!ParseFrom(at)) {
        joined_ = true;
        raw_ += '\n';
        if (raw_.size() > maxRowBytes_)
            throw RunError(RangeCheckError);
        if (!NextLine(raw_)) {
            raw_.pop_back();
            column = spans_.size();
            throw QuoteNeverCloses();
        }
    }
    rowLength_ = qint64(raw_.size());
    if (joined_)
        rowLength_ -= std::count(raw_.begin(), raw_.end(), '\n');
    for (const auto& [offset, size] : spans_)
        fields.emplace_back(values_.data() + offset, size);
}

void ToScaleText(FieldList& fields, std::string& store, size_t& column, size_t amountColumn) {
    size_t total = 0;
    for (const std::string_view field : fields)
        total += field.size();
    store.clear();
    store.reserve(total);  // never longer than the UTF-8: the views below stay valid
    for (size_t f = 0; f < fields.size(); ++f) {
        const std::string_view field = fields[f];
        const size_t begin = store.size();
        column = f;
        // Stateless, every byte order mark kept: a U+FEFF inside a field is a character to refuse.
        QStringDecoder decoder(
            QStringConverter::Utf8,
            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QString text = decoder.decode(QByteArrayView(field.data(), qsizetype(field.size())));
        if (decoder.hasError())
            throw RunError::FromText(
                Translated("RunError",
                           "the file begins as UTF-8 (byte order mark), but this text is not "
                           "UTF-8"));
        for (char32_t code : QStringView(text).toUcs4()) {
            if (code == 0x202F && f == amountColumn)
                code = 0xA0;
            const std::optional<char> byte = Windows1251Byte(code);
            if (!byte)
                throw RunError::FromText(
                    Translated("RunError",
                               "the character \"%1\" (U+%2) is not in Windows-1251, "
                               "the code page of the scales")
                        .arg(QString::fromUcs4(&code, 1))
                        .arg(QStringLiteral("%1")
                                 .arg(uint(code), 4, 16, QLatin1Char('0'))
                                 .toUpper()));
            store += *byte;
        }
        fields[f] = std::string_view(store.data() + begin, store.size() - begin);
    }
    column = SIZE_MAX;
}

}  // namespace tarvonix
