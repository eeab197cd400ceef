// UTF-8 and UTF-16 code points, one at a time; shared by the decoders.
#pragma once

#include <cstddef>

namespace hm::utf8 {

// Reads one UTF-8 sequence at p (avail > 0 bytes). Returns the bytes it
// covers: the whole sequence when well-formed (`ok` true), else the longest
// prefix that could still have become well-formed (at least 1). `incomplete`
// tells that such a prefix ran into the end of the input.
inline size_t Step(const unsigned char* p, size_t avail, char32_t& cp, bool& ok, bool& incomplete) {
    ok = false;
    incomplete = false;
    const unsigned char b0 = p[0];
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 < 0x80) {
        cp = b0;
        ok = true;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0Fu;
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07u;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return 1;
    }
    for (size_t k = 1; k < len; ++k) {
        if (k >= avail) {
            incomplete = true;
            return k;
        }
        const unsigned char b = p[k];
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF))
            return k;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    ok = true;
    return len;
}

inline char16_t* PutCodePoint(char16_t* out, char32_t cp) {
    if (cp < 0x10000) {
        *out++ = static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
    return out;
}

}  // namespace hm::utf8
