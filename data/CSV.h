#pragma once

#include <string_view>
#include <vector>

namespace tarvonix {

// The pieces of one row or one text, viewing the caller's bytes. No quoting, escaping or
// trimming: n separators always give n + 1 pieces.
using FieldList = std::vector<std::string_view>;

void SplitFields(std::string_view line, FieldList& list);  // at ";"
void SplitLines(std::string_view text, FieldList& list);   // at "|"

}  // namespace tarvonix
