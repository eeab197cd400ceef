#include "upcase.h"

namespace hm {

namespace {
#include "upcase_table.inc"
}  // namespace

char16_t UpcaseUnit(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    return static_cast<char16_t>(c + kUpcaseDelta[kUpcasePageIndex[c >> 8]][c & 0xFF]);
}

bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && UpcaseUnit(a[i]) != UpcaseUnit(b[i])) return false;
    }
    return true;
}

}  // namespace hm
