// The checker's view of a command file: what the reader answers and what the
// catalogue will show, one item a line, stable for tests and diffing.
#pragma once

#include <string>
#include <string_view>

#include "core/inifile.h"

namespace hm {

// Makes a text visible on one line: "\\" for a backslash, "\xHH" for control
// characters, "\uHHHH" for lone surrogates and blanks or invisible
// characters; everything else as UTF-8.
std::string EscapeForDump(std::u16string_view text);

// "S <section>" / "  K <name> = <value>" lines, then "CATALOGUE" with
// "G <group>" / "  E <caption> | <command>" lines.
std::string DumpIniFile(const TMemIniFile& ini);

}  // namespace hm
