// UTF-16 text helpers shared by the whole program. Strings are std::u16string
// everywhere inside; conversion happens only at the edges (files, terminal,
// toolkit, operating system).
#pragma once

#include <string>
#include <string_view>

namespace hm {

// UTF-16 -> UTF-8. A lone surrogate becomes U+FFFD unless it is one of the
// escaped bytes made by PathFromNative, which turn back into their byte.
std::string ToUtf8(std::u16string_view text);

// UTF-8 -> UTF-16, lenient: each maximal ill-formed subsequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view text);

// File names on POSIX are bytes. These two round-trip any byte string: bytes
// that are not well-formed UTF-8 are carried as lone surrogates U+DC80..U+DCFF.
std::u16string PathFromNative(std::string_view bytes);
std::string PathToNative(std::u16string_view path);

// True when text[i] and text[i + 1] are a high and a low surrogate.
constexpr bool IsSurrogatePairAt(std::u16string_view text, size_t i) {
    return i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 &&
           text[i + 1] <= 0xDFFF;
}

// True for the code units that trimming removes: U+0000..U+0020.
constexpr bool IsTrimmable(char16_t c) {
    return c <= 0x20;
}

// Removes code units U+0000..U+0020 from both ends.
std::u16string_view TrimControl(std::u16string_view text);

}  // namespace hm
