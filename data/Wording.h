#pragma once

#include <QString>

namespace tarvonix {

// A text for people in two forms: the words of the sources, as the files the program writes keep
// them whatever the locale, and their translation into the user's language, as the screen, the
// window and the result file show them. Both are built by the same calls, so no wording is kept
// twice.
class Wording {
public:
    Wording() = default;
    // Words no translation touches, the same in both forms: an address, a path, a number.
    Wording(const QString& plain) : logged_(plain), shown_(plain) {}
    Wording(QString logged, QString shown) : logged_(std::move(logged)), shown_(std::move(shown)) {}

    // Which form a text is wanted in.
    enum class Form { Logged, Shown };

    const QString& Logged() const { return logged_; }
    const QString& Shown() const { return shown_; }
    const QString& In(Form form) const { return form == Form::Logged ? logged_ : shown_; }
    bool isEmpty() const { return logged_.isEmpty() && shown_.isEmpty(); }

    // QString::arg on both forms; a Wording fills each form with its own.
    Wording arg(const Wording& value) const;
    Wording arg(const QString& value) const { return arg(Wording(value)); }
    Wording arg(qint64 value) const { return arg(QString::number(value)); }
    Wording arg(int value) const { return arg(QString::number(value)); }

    friend Wording operator+(const Wording& text, const Wording& more) {
        return Wording(text.logged_ + more.logged_, text.shown_ + more.shown_);
    }
    Wording& operator+=(const Wording& more) { return *this = *this + more; }

    bool operator==(const Wording& other) const = default;

private:
    QString logged_;
    QString shown_;
};

// Our own words: `source` (UTF-8) as the sources give it, and its translation in `context` by the
// translators installed at start-up (the source itself when there is none).
Wording Translated(const char* context, const char* source);

}  // namespace tarvonix
