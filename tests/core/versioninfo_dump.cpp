// Prints what the version reader answers for each file named on the command
// line, one JSON object a line, for the comparison with an independent reader
// (versioninfo_oracle.py). Strings are written as UTF-16 code units, so the
// comparison sees exactly what the reader returned.
#include <cstdio>
#include <string>

#include "core/ustring.h"
#include "core/versioninfo.h"

namespace {

std::string Json(std::u16string_view text) {
    std::string out = "\"";
    for (const char16_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\') {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::u16string path = hm::PathFromNative(argv[i]);
        std::string line = "{\"path\": " + Json(path);
        try {
            const hm::TJclFileVersionInfo info(path);
            line += ", \"table\": " + Json(info.TableKey()) + ", \"items\": [";
            const char* separator = "";
            for (const auto& [key, value] : info.Items()) {
                line += separator + ("[" + Json(key) + ", " + Json(value) + "]");
                separator = ", ";
            }
            line += "]";
        } catch (const hm::EJclFileVersionInfoError& e) {
            line += ", \"error\": " + Json(e.Message());
        }
        std::printf("%s}\n", line.c_str());
    }
    return 0;
}
