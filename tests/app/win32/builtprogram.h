// Where the built program is, for the tests that run it.
#pragma once

#include <string>

namespace hm::test {

// The built program's full path, as this process names files.
std::wstring BuiltProgramPath();

}  // namespace hm::test
