/*
 * Splits INI text into a flat list of section, key and value, and answers look-ups by scanning
 * that list. Load hands the bytes of the file to Parse, which fills entries_ in the order of the
 * text; the look-ups only read it. Names pass through Fold both when stored and when asked for, so
 * a plain byte comparison ignores case.
 */
#include "data/IniFile.h"

#include <QFile>

#include "data/FileIO.h"

namespace tarvonix {
namespace {

// Lower case for ASCII and for the Cyrillic letters of Windows-1251.
QByteArray Fold(QByteArrayView name) {
    QByteArray folded(name.data(), name.size());
    for (char& c : folded) {
        const auto b = quint8(c);
        if (b >= 'A' && b <= 'Z')
            c = char(b + 32);
        else if (b >= 0xC0 && b <= 0xDF)
            c = char(b + 32);
        else if (b == 0xA8)  // Ё
            c = char(0xB8);
    }
    return folded;
}

QByteArray Unquote(QByteArray value) {
    // The size test keeps a lone quote, which both starts and ends the value, from being cut as a
    // pair.
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        return value.mid(1, value.size() - 2);
    return value;
}

}  // namespace

IniFile IniFile::Load(const QString& path) {
    CheckRegularFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Parse(file.readAll());
}

IniFile IniFile::Parse(QByteArrayView text) {
    static constexpr char Utf8Bom[] = "\xEF\xBB\xBF";
    if (text.startsWith(QByteArrayView(Utf8Bom)))
        text = text.sliced(3);

    IniFile ini;
    QByteArray section;
    bool inSection = false;
    for (const QByteArray& rawLine : QByteArray(text.data(), text.size()).split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            // A header without its closing bracket is skipped, so the keys below it still fall
            // under the section before.
            if (close < 0)
                continue;
            section = Fold(line.mid(1, close - 1).trimmed());
            inSection = true;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inSection || equals <= 0)
            continue;
        const QByteArray key = Fold(line.left(equals).trimmed());
        if (key.isEmpty())
            continue;
        // Only the first "=" splits: a=b=c gives the key a and the value b=c. A repeated key is
        // stored too, but Value stops at the earlier one.
        ini.entries_.append({section, key, Unquote(line.mid(equals + 1).trimmed())});
    }
    return ini;
}

std::optional<QByteArray> IniFile::Value(QByteArrayView section, QByteArrayView key) const {
    const QByteArray s = Fold(section);
    const QByteArray k = Fold(key);
    for (const Entry& e : entries_) {
        if (e.section == s && e.key == k)
            return e.value;
    }
    return std::nullopt;
}

QByteArray IniFile::Value(QByteArrayView section,
                          QByteArrayView key,
                          const QByteArray& fallback) const {
    return Value(section, key).value_or(fallback);
}

int IniFile::IntValue(QByteArrayView section, QByteArrayView key, int fallback) const {
    const std::optional<QByteArray> text = Value(section, key);
    if (!text)
        return fallback;
    bool ok = false;
    int number = 0;
    // "0x1F" is read as 1F and gives 31. "-0x1F" does not start with the prefix, fails as a
    // decimal and gives the fallback.
    if (text->startsWith("0x") || text->startsWith("0X"))
        number = text->mid(2).toInt(&ok, 16);
    else
        number = text->toInt(&ok, 10);
    return ok ? number : fallback;
}

}  // namespace tarvonix
