/*
 * Cuts rows and texts into views at a single byte, and turns away a CSV whose header or line ends
 * show it would be misread. The two Check functions throw what WrongSeparator and
 * HasOnlyCrLineEnds find, with the quoted path as context. A file that cannot be opened passes
 * both without an error.
 */
#include "data/CSV.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "data/FileIO.h"
#include "data/RunError.h"

namespace tarvonix {
namespace {

// Empty pieces are kept: "a;;b;" gives "a", "", "b" and "", and an empty input gives one empty
// piece.
void SplitAt(std::string_view input, char separator, FieldList& list) {
    list.clear();
    const char* start = input.data();
    const char* const end = start + input.size();
    for (;;) {
        // At the end, as after a trailing separator, memchr is skipped; an empty view may also
        // hold a null pointer.
        const auto* hit = static_cast<const char*>(
            start == end ? nullptr : std::memchr(start, separator, size_t(end - start)));
        if (!hit) {
            list.emplace_back(start, size_t(end - start));
            return;
        }
        list.emplace_back(start, size_t(hit - start));
        start = hit + 1;
    }
}

}  // namespace

Wording WrongSeparator(const QString& path) {
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A header longer than this is no header of ours.
    const QByteArray first = file.read(64 * 1024).split('\n').value(0);
    // One ";" anywhere in the header settles it, so "a;b,c" is accepted.
    if (first.contains(';'))
        return {};
    if (first.contains(','))
        return Translated("RunError", "\",\"");
    if (first.contains('\t'))
        return Translated("RunError", "tabs");
    return {};
}

void CheckSeparator(const QString& path) {
    const Wording separator = WrongSeparator(path);
    if (separator.isEmpty())
        return;
    RunError error = RunError::FromText(Translated("RunError", WrongSeparatorText).arg(separator));
    error.SetContext(Translated("Files", "\"%1\"").arg(path));
    throw error;
}

void SplitFields(std::string_view line, FieldList& list) {
    SplitAt(line, ';', list);
}

void SplitLines(std::string_view text, FieldList& list) {
    SplitAt(text, '|', list);
}

bool HasOnlyCrLineEnds(const QString& path) {
    // Opening a FIFO or a device could wait for ever.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    std::vector<char> piece(64 * 1024);
    bool cr = false;
    for (;;) {
        const qint64 n = file.read(piece.data(), qint64(piece.size()));
        // A read error (n < 0) gives false even when a CR was already seen.
        if (n <= 0)
            return n == 0 && cr;
        if (std::memchr(piece.data(), '\n', size_t(n)))
            return false;
        cr = cr || std::memchr(piece.data(), '\r', size_t(n));
    }
}

void CheckLineEnds(const QString& path) {
    if (!HasOnlyCrLineEnds(path))
        return;
    RunError error(CrOnlyLineEnds);
    error.SetContext(Translated("Files", "\"%1\"").arg(path));
    throw error;
}

}  // namespace tarvonix
