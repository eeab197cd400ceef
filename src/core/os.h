// The few services of the operating system that the core needs. One
// implementation per platform: os_posix.cpp, os_win32.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace hm::os {

// The full path of the running executable.
std::u16string ExecutablePath();

enum class OpenResult { Opened, Absent };

// Reads a file in chunks. Returns Absent for a missing file, a folder, or a
// link whose target cannot be opened; raises EFOpenError when the file exists
// but cannot be opened for reading. `sizeHint` receives the file's size
// before the first chunk; `chunk` returns false to stop reading early.
OpenResult ReadFileChunks(const std::u16string& path, const std::function<void(uint64_t)>& sizeHint,
                          const std::function<bool(const unsigned char*, size_t)>& chunk);

}  // namespace hm::os
