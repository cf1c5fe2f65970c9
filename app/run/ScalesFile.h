#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

namespace tarvonix {

// The address that one line of "Scales.txt" (Windows-1251) names, or nothing for a line that is
// empty or holds only blanks and tabs. Blanks and tabs around the address are dropped, and so is
// a UTF-8 byte order mark at the start of the file's first line, which editors add unseen.
std::optional<QString> ScalesFileAddress(std::string_view line, bool firstLine);

// The addresses of "Scales.txt" at `path`, one per line that names one, in file order. Throws
// FileError when the file cannot be read.
QStringList ReadScalesFile(const QString& path);

}  // namespace tarvonix
