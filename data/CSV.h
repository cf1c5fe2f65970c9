#pragma once

#include <QString>
#include <string_view>
#include <vector>

#include "data/Wording.h"

namespace tarvonix {

// The pieces of one row or one text, viewing the caller's bytes. No quoting, escaping or
// trimming: n separators always give n + 1 pieces.
using FieldList = std::vector<std::string_view>;

void SplitFields(std::string_view line, FieldList& list);  // at ";"
void SplitLines(std::string_view text, FieldList& list);   // at "|"

// A CSV's lines end at LF or CR LF. A file with CR but no LF anywhere would read as one header
// line, and so as a file of no rows.
inline constexpr char CrOnlyLineEnds[] =
    QT_TRANSLATE_NOOP("RunError", "line ends are CR only; save the file with CR LF or LF");

// The first row of `path` is cut at "," or a tab and has no ";": the file was saved with another
// separator. The separator's name ("," or "tabs"), or empty.
Wording WrongSeparator(const QString& path);
// Throws RunError, naming the file and saying how to save it, when WrongSeparator.
void CheckSeparator(const QString& path);
inline constexpr char WrongSeparatorText[] = QT_TRANSLATE_NOOP(
    "RunError",
    "the columns are separated by %1, not by \";\": save the file again with \";\" as the field "
    "delimiter (LibreOffice: Save As, Text CSV, Field delimiter \";\"; Excel: \"CSV (разделители "
    "- запятые)\", which writes \";\" where it is the list separator of the Windows regional "
    "settings, as in Russian ones)");

// Whether the regular file at `path` holds a CR and no LF. Read in pieces up to the first LF.
// False for anything else, a file that cannot be read included: its reader tells why.
bool HasOnlyCrLineEnds(const QString& path);
// Throws RunError with CrOnlyLineEnds, naming the file, when HasOnlyCrLineEnds.
void CheckLineEnds(const QString& path);

}  // namespace tarvonix
