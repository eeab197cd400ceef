// Letter-case folding for name matching: every UTF-16 code unit maps to
// exactly one code unit, its upper-case letter or itself.
#pragma once

#include <string_view>

namespace hm {

namespace detail {
extern const unsigned char kUpcasePageIndex[256];
extern const unsigned short kUpcaseDelta[][256];
}  // namespace detail

inline char16_t UpcaseUnit(char16_t c) {
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    return static_cast<char16_t>(c +
                                 detail::kUpcaseDelta[detail::kUpcasePageIndex[c >> 8]][c & 0xFF]);
}

// True when the two names are equal after upper-casing every code unit.
inline bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && UpcaseUnit(a[i]) != UpcaseUnit(b[i]))
            return false;
    }
    return true;
}

}  // namespace hm
