#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace tarvonix {

// Windows-1251, the code page of the scales' texts and of the files the back office exchanges
// with them. Our own table, so that no build depends on ICU for it: a toolkit without ICU cannot
// convert this code page at all.
//
// Every byte decodes to one character; 0x98, which the code page leaves unmapped, decodes to
// U+0098 and back, as ICU's table has it.
QString FromWindows1251(QByteArrayView bytes);
// A character the code page cannot write becomes 0x1A (SUB), once per code point, as ICU writes
// it; a surrogate pair is one code point.
QByteArray ToWindows1251(QStringView text);
// The byte of one character, or nullopt when the code page has none for it.
std::optional<char> Windows1251Byte(char32_t character);

}  // namespace tarvonix
