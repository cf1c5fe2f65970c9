#include "data/CSV.h"

#include <cstring>

namespace tarvonix {
namespace {

void SplitAt(std::string_view input, char separator, FieldList& list) {
    list.clear();
    const char* start = input.data();
    const char* const end = start + input.size();
    for (;;) {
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

void SplitFields(std::string_view line, FieldList& list) {
    SplitAt(line, ';', list);
}

void SplitLines(std::string_view text, FieldList& list) {
    SplitAt(text, '|', list);
}

}  // namespace tarvonix
