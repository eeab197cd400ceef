// Letter-case folding for name matching: every UTF-16 code unit maps to
// exactly one code unit, its upper-case letter or itself.
#pragma once

#include <cstdint>
#include <cstring>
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
// GCC 12 at -O3, inlining this into a caller that passes a short constant
// string, warns of the four-unit loads that the loop's bound never reaches.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
inline bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    // Names that match mostly match exactly: four units are compared at once,
    // and only a block that differs is folded.
    const size_t n = a.size();
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + i, sizeof x);
        std::memcpy(&y, b.data() + i, sizeof y);
        if (x == y)
            continue;
        for (size_t k = i; k < i + 4; ++k) {
            if (a[k] != b[k] && UpcaseUnit(a[k]) != UpcaseUnit(b[k]))
                return false;
        }
    }
    for (; i < n; ++i) {
        if (a[i] != b[i] && UpcaseUnit(a[i]) != UpcaseUnit(b[i]))
            return false;
    }
    return true;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace hm
