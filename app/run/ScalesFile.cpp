/*
 * Reads the file line by line and leaves each line to one function that decides whether it yields
 * an address, so skipped lines leave no empty entries.
 */
#include "app/run/ScalesFile.h"

#include <QByteArrayView>

#include "data/FileIO.h"
#include "data/Windows1251.h"

namespace tarvonix {

std::optional<QString> ScalesFileAddress(std::string_view line, bool firstLine) {
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    // Stripped before trimming: the mark is no blank, so it would shield blanks behind it.
    if (firstLine && line.starts_with(ByteOrderMark))
        line.remove_prefix(ByteOrderMark.size());
    constexpr std::string_view Blanks = " \t";
    const size_t first = line.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return std::nullopt;
    // For " ab\t" the bounds are 1 and 2, giving length 2.
    line = line.substr(first, line.find_last_not_of(Blanks) - first + 1);
    return FromWindows1251(QByteArrayView(line.data(), qsizetype(line.size())));
}

QStringList ReadScalesFile(const QString& path) {
    QStringList addresses;
    LineReader lines(path);
    for (bool firstLine = true; !lines.AtEnd(); firstLine = false) {
        if (const std::optional<QString> address = ScalesFileAddress(lines.ReadLine(), firstLine))
            addresses << *address;
    }
    return addresses;
}

}  // namespace tarvonix
