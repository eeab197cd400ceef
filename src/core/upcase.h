// Letter-case folding for name matching: every UTF-16 code unit maps to
// exactly one code unit, its upper-case letter or itself.
#pragma once

#include <string_view>

namespace hm {

char16_t UpcaseUnit(char16_t c);

// True when the two names are equal after upper-casing every code unit.
bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace hm
