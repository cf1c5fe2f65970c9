#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <stdexcept>

#include "data/Wording.h"

namespace tarvonix {

// An error that stops the run and is shown to the user with its text. The text is kept as
// Windows-1251 bytes, since it may quote a field of a CSV file; the front ends convert it for
// display with text(). A text the translations know, such as the run time's errors below, is
// shown translated.
class RunError : public std::runtime_error {
public:
    explicit RunError(const QByteArray& text);
    explicit RunError(const char* text) : RunError(QByteArray(text)) {}
    // `shown` is `text` in the user's language.
    RunError(const QByteArray& text, QString shown)
        : std::runtime_error(text.toStdString()), shown_(std::move(shown)) {}

    static RunError FromText(const Wording& text);

    QByteArray bytes() const { return QByteArray(what()); }
    // The text as the window shows it.
    QString text() const { return shown_; }
    // The text as the logs keep it, and as shown.
    Wording Words() const;

    // Where the error arose, such as "products.csv", row 3, column PRICE: the messages outside
    // the window say it before the text. Set once, by the innermost code that knows it.
    void SetContext(const Wording& where) {
        if (context_.isEmpty())
            context_ = where;
    }
    const Wording& Context() const { return context_; }
    Wording Detailed() const {
        return context_.isEmpty() ? Words() : context_ + QStringLiteral(": ") + Words();
    }
    QString DetailedText() const { return Detailed().Shown(); }

private:
    QString shown_;
    Wording context_;
};

// A file that could not be opened, written, flushed, closed or renamed (a full disk, an I/O
// error): it stops the run, and nothing made from that file goes to a scale.
class FileError : public RunError {
public:
    using RunError::RunError;
    static FileError FromText(const Wording& text) {
        const RunError error = RunError::FromText(text);
        return FileError(error.bytes(), error.text());
    }
};

// Texts of the run time's errors that the conversions raise.
inline constexpr char RangeCheckError[] = QT_TRANSLATE_NOOP("RunError", "Range check error");
inline constexpr char ReadBeyondEndOfFile[] =
    QT_TRANSLATE_NOOP("RunError", "Read beyond end of file");
inline constexpr char IntegerOverflow[] = QT_TRANSLATE_NOOP("RunError", "Integer overflow");

}  // namespace tarvonix
