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
    QString text() const;
};

// A file that could not be opened, written, flushed, closed or renamed (a full disk, an I/O
// error): it stops the run, and nothing made from that file goes to a scale.
class FileError : public RunError {
public:
    using RunError::RunError;
    static FileError FromText(const QString& text) { return FileError(RunError::FromText(text).bytes()); }
};

// Texts of the run time's errors that the conversions raise.
inline constexpr char RangeCheckError[] = "Range check error";
inline constexpr char ReadBeyondEndOfFile[] = "Read beyond end of file";
inline constexpr char IntegerOverflow[] = "Integer overflow";

}  // namespace tarvonix
