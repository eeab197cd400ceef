#include "inidump.h"

#include "core/catalogue.h"
#include "core/messages.h"
#include "core/ustring.h"

namespace hm {

namespace {

// Characters that show as nothing, or as a plain blank, in a terminal.
bool IsHiddenCharacter(char16_t c) {
    return (c >= 0x80 && c <= 0xA0) || c == 0xAD || c == 0x034F || c == 0x061C || c == 0x115F ||
           c == 0x1160 || c == 0x1680 || c == 0x17B4 || c == 0x17B5 ||
           (c >= 0x180B && c <= 0x180F) || (c >= 0x2000 && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) || c == 0x3000 ||
           c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
           (c >= 0xFFF0 && c <= 0xFFFB);
}

void AppendHex(std::string& out, const char* prefix, unsigned value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kHex[(value >> shift) & 0xF];
}

}  // namespace

std::string EscapeForDump(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsSurrogatePairAt(text, i)) {
            out += ToUtf8(text.substr(i, 2));
            ++i;
        } else if (c == u'\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            AppendHex(out, "\\x", c, 2);
        } else if ((c >= 0xD800 && c <= 0xDFFF) || IsHiddenCharacter(c)) {
            AppendHex(out, "\\u", c, 4);
        } else {
            out += ToUtf8(text.substr(i, 1));
        }
    }
    return out;
}

std::string DumpIniFile(const TMemIniFile& ini) {
    std::string out;
    TStringList sections, names;
    ini.ReadSections(sections);
    for (const auto& section : sections) {
        out += "S " + EscapeForDump(section) + "\n";
        ini.ReadSection(section, names);
        for (const auto& name : names) {
            out += "  K " + EscapeForDump(name) + " = " +
                   EscapeForDump(ini.ReadString(section, name, u"<DEF>")) + "\n";
        }
    }
    out += "CATALOGUE\n";
    WalkCatalogue(
        ini, sections, names,
        [&](std::u16string_view section) { out += "G " + EscapeForDump(section) + "\n"; },
        [&](std::u16string_view name, std::u16string caption) {
            out += "  E " + EscapeForDump(caption) + " | " + EscapeForDump(name) + "\n";
        });
    return out;
}

}  // namespace hm
