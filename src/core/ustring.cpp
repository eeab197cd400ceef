#include "ustring.h"

#include "utf8.h"

namespace hm {

namespace {

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Encodes UTF-16 as UTF-8; `lone` handles a surrogate without its partner.
template <class Lone>
std::string EncodeUtf8(std::u16string_view text, Lone lone) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsSurrogatePairAt(text, i)) {
            AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            lone(out, c);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
    return EncodeUtf8(text, [](std::string& out, char16_t) { AppendUtf8(out, 0xFFFD); });
}

namespace {

// Decodes UTF-8; `bad` handles an ill-formed subsequence of `n` bytes at p.
template <class Bad>
std::u16string DecodeUtf8(std::string_view text, Bad bad) {
    std::u16string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        bool ok, incomplete;
        const size_t n = utf8::Step(p + i, text.size() - i, cp, ok, incomplete);
        if (ok) {
            char16_t units[2];
            out.append(units, static_cast<size_t>(utf8::PutCodePoint(units, cp) - units));
            i += n;
        } else {
            i += bad(out, p + i, n);
        }
    }
    return out;
}

}  // namespace

std::u16string FromUtf8(std::string_view text) {
    return DecodeUtf8(text, [](std::u16string& out, const unsigned char*, size_t n) {
        out += u'\xFFFD';  // one for each maximal ill-formed subsequence
        return n;
    });
}

std::u16string PathFromNative(std::string_view bytes) {
    return DecodeUtf8(bytes, [](std::u16string& out, const unsigned char* p, size_t) {
        out += static_cast<char16_t>(0xDC00 + *p);  // each byte alone, to come back unchanged
        return size_t{1};
    });
}

std::string PathToNative(std::u16string_view path) {
    return EncodeUtf8(path, [](std::string& out, char16_t c) {
        if (c >= 0xDC80 && c <= 0xDCFF) {
            out += static_cast<char>(c - 0xDC00);  // an escaped byte
        } else {
            AppendUtf8(out, 0xFFFD);
        }
    });
}

std::u16string_view TrimControl(std::u16string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsTrimmable(text[b]))
        ++b;
    while (e > b && IsTrimmable(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

}  // namespace hm
