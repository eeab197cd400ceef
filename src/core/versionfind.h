// What the finders of the version block share: the file's ranges as they
// read them, and the two places a block is found, a PE file's resources and
// an ELF file's section. Only the version reader's own sources include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/readonlyfile.h"
#include "core/versioninfo.h"

namespace hm::detail {

using Bytes = std::vector<unsigned char>;

// A node's wLength is 16 bits, so no block is longer than this.
inline constexpr size_t kMaxBlockSize = 0xFFFF;

inline uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads exact ranges of the file; a read that the system fails ends the
// construction with the system-error message.
class VersionSource {
  public:
    explicit VersionSource(ReadOnlyFile& file) : file_(file) {}

    // How many bytes were read: fewer than `size` only at the end of the file.
    size_t ReadUpTo(uint64_t offset, unsigned char* buffer, size_t size) {
        const std::optional<size_t> n = file_.ReadAt(offset, buffer, size);
        if (!n) {
            const int code = file_.ErrorCode();
            throw EJclFileVersionInfoError(
                SystemErrorMessage(code, code != 0 ? detail::SystemErrorText(code) : u""));
        }
        return *n;
    }
    // False when the file ends before `size` bytes.
    bool Read(uint64_t offset, unsigned char* buffer, size_t size) {
        return ReadUpTo(offset, buffer, size) == size;
    }
    std::optional<Bytes> Read(uint64_t offset, size_t size) {
        Bytes bytes(size);
        if (!Read(offset, bytes.data(), size)) {
            return std::nullopt;
        }
        return bytes;
    }

  private:
    ReadOnlyFile& file_;
};

// The block of a PE file (PE32 and PE32+): resource directory -> RT_VERSION
// -> first name -> first language, mapped through the section table. `dos`
// holds the file's first bytes.
std::optional<Bytes> FindPeBlock(VersionSource& source, const unsigned char* dos, size_t dosSize);

// The block of an ELF file (32/64-bit, either byte order, extended
// numbering): the section named .hm_version. `ident` holds the file's first
// bytes.
std::optional<Bytes> FindElfBlock(VersionSource& source, const unsigned char* ident,
                                  size_t identSize);

}  // namespace hm::detail
