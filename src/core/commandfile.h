// Where the command file lives: "ini/command.ini" in the executable's folder.
#pragma once

#include <string>
#include <string_view>

namespace hm {

// Windows rules: paths of 260 or more characters need the "\\?\" prefix
// (EPathTooLongException otherwise); blank paths or ones holding control
// characters, '"', '<', '>' or '|' raise EArgumentException. The file is
// "ini\command.ini" beside the executable.
std::u16string WindowsCommandFilePath(std::u16string_view exePath);

// POSIX rules: a path longer than the system accepts raises
// EPathTooLongException, one holding NUL or blank raises EArgumentException.
// The file is "ini/command.ini" beside the executable.
std::u16string PosixCommandFilePath(std::u16string_view exePath);

// The command file of the running program, by the rules of this platform.
std::u16string CommandFilePath();

}  // namespace hm
