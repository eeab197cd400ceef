// Feeds arbitrary bytes to the command file reader, split into chunks the way
// a file is read, and checks that the result does not depend on the split.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/inifile.h"
#include "core/textdecode.h"
#include "core/upcase.h"

namespace {

std::unique_ptr<hm::LegacyDecoder> Utf8Legacy() {
    return hm::MakeLegacyDecoder("UTF-8");
}
std::unique_ptr<hm::LegacyDecoder> Cp932Legacy() {
    return hm::MakeLegacyDecoder("CP932");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses the read size and the legacy encoding.
    const size_t chunk = 1 + (data[0] & 0x3F) * 7;
    const hm::LegacyDecoderFactory legacy = (data[0] & 0x40) ? &Cp932Legacy : &Utf8Legacy;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    hm::TextLoader loader(legacy);
    for (size_t i = 0; i < bytes.size() && loader.WantsMore(); i += chunk) {
        loader.Feed(data + 1 + i, std::min(chunk, bytes.size() - i));
    }
    std::u16string text = loader.Finish();
    if (text != hm::DecodeText(bytes, legacy))
        std::abort();

    const auto ini = hm::TMemIniFile::FromText(std::move(text));
    hm::TStringList sections, names;
    std::vector<std::u16string> values;
    std::unordered_map<std::u16string, size_t> firstOfName;
    ini.ReadSections(sections);
    for (const auto& section : sections) {
        ini.ReadSection(section, names);
        values.clear();
        for (const auto& name : names) {
            // A name the section reports is found, unless it came from a bare
            // line; no value can hold a line break.
            values.push_back(ini.ReadString(section, name, u"\n"));
            if (!name.empty() && values.back() == u"\n")
                std::abort();
        }
        // Asked in the other order, every name answers the same, and the
        // same as the first name that matches it.
        firstOfName.clear();
        for (int i = 0; i < names.Count(); ++i) {
            std::u16string folded(names[i]);
            for (char16_t& c : folded)
                c = hm::UpcaseUnit(c);
            firstOfName.emplace(std::move(folded), static_cast<size_t>(i));
        }
        for (int i = names.Count(); i-- > 0;) {
            const std::u16string& value = values[static_cast<size_t>(i)];
            if (ini.ReadString(section, names[i], u"\n") != value)
                std::abort();
            std::u16string folded(names[i]);
            for (char16_t& c : folded)
                c = hm::UpcaseUnit(c);
            if (values[firstOfName.at(folded)] != value)
                std::abort();
        }
    }
    return 0;
}
