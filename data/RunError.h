#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace tarvonix {

// An error that stops the run and is shown to the user with its text. The text is kept as
// Windows-1251 bytes, since it may quote a field of a CSV file; the front ends convert it for
// display with text().
class RunError : public std::runtime_error {
public:
    explicit RunError(const QByteArray& text) : std::runtime_error(text.toStdString()) {}
    explicit RunError(const char* text) : std::runtime_error(text) {}

    static RunError FromText(const QString& text);

    QByteArray bytes() const { return QByteArray(what()); }
    // The text as the window shows it.
    QString text() const;

    // Where the error arose, such as "products.csv", row 3, column PRICE: the messages outside
    // the window say it before the text. Set once, by the innermost code that knows it.
    void SetContext(const QString& where) {
        if (context_.isEmpty())
            context_ = where;
    }
    const QString& Context() const { return context_; }
    QString DetailedText() const {
        return context_.isEmpty() ? text() : context_ + QStringLiteral(": ") + text();
    }

private:
    QString context_;
};

// A file that could not be opened, written, flushed, closed or renamed (a full disk, an I/O
// error): it stops the run, and nothing made from that file goes to a scale.
class FileError : public RunError {
public:
    using RunError::RunError;
    static FileError FromText(const QString& text) {
        return FileError(RunError::FromText(text).bytes());
    }
};

// Texts of the run time's errors that the conversions raise.
inline constexpr char RangeCheckError[] = "Range check error";
inline constexpr char ReadBeyondEndOfFile[] = "Read beyond end of file";
inline constexpr char IntegerOverflow[] = "Integer overflow";

}  // namespace tarvonix
