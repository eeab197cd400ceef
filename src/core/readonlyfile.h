// Random-access reading of a file, so a reader can fetch headers and the few
// ranges it needs instead of the whole file. One implementation per platform:
// readonlyfile_posix.cpp (and a Win32 one for the Windows build).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace hm::detail {

class ReadOnlyFile {
  public:
    enum class OpenResult { Opened, Absent, Failed };

    ReadOnlyFile() = default;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    // Absent where reading finds no file (os::IsPresent: missing, a folder, a
    // broken link); Failed (see ErrorCode) when the file exists but cannot be
    // opened.
    OpenResult Open(const std::u16string& path);

    // Reads up to `size` bytes at `offset`. Returns how many were read, fewer
    // only at the end of the file, or nothing when the system's read fails.
    std::optional<size_t> ReadAt(uint64_t offset, unsigned char* buffer, size_t size);

    // The system's error code of the last failure; 0 when it gave none.
    int ErrorCode() const { return error_; }

  private:
    intptr_t handle_ = -1;
    int error_ = 0;
};

// The system's own description of an error code.
std::u16string SystemErrorText(int code);

}  // namespace hm::detail
