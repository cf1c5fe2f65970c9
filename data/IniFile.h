#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace tarvonix {

// The program's settings file beside the executable. The program only ever reads it.
inline constexpr char SettingsFileName[] = "Tarvonix.ini";

// A read-only INI file, read the way Windows reads one: section and key names match without
// regard to case, the first of two equal keys wins, lines starting with ";" are comments, blanks
// around names and values are dropped and a value in double quotes loses them. Names and values
// are bytes (Windows-1251).
class IniFile {
public:
    IniFile() = default;

    // An unreadable or missing file gives an empty IniFile. Throws FileError when `path` is not a
    // regular file (a folder, a FIFO, a device), which could keep the start-up waiting.
    static IniFile Load(const QString& path);
    static IniFile Parse(QByteArrayView text);

    // nullopt when the section or the key is missing; an empty value is a value.
    std::optional<QByteArray> Value(QByteArrayView section, QByteArrayView key) const;
    QByteArray Value(QByteArrayView section, QByteArrayView key, const QByteArray& fallback) const;
    // A decimal or 0x-prefixed hexadecimal number; `fallback` when missing or not a number.
    int IntValue(QByteArrayView section, QByteArrayView key, int fallback) const;

private:
    struct Entry {
        QByteArray section;  // folded to lower case
        QByteArray key;      // folded to lower case
        QByteArray value;
    };
    QList<Entry> entries_;
};

}  // namespace tarvonix
