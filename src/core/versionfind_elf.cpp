#include <algorithm>
#include <array>

#include "core/versionfind.h"

namespace hm::detail {

namespace {

// Far beyond what a linker writes; bounds the work on a forged header.
constexpr uint64_t kMaxElfSections = 1u << 20;

class ElfReader {
  public:
    ElfReader(bool is64, bool bigEndian) : is64_(is64), big_(bigEndian) {}

    uint64_t Word(const unsigned char* p, size_t size) const {
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i) {
            const size_t at = big_ ? i : size - 1 - i;
            value = (value << 8) | p[at];
        }
        return value;
    }
    // An address-sized field: 8 bytes in ELF64, 4 in ELF32.
    uint64_t Addr(const unsigned char* p) const { return Word(p, is64_ ? 8 : 4); }

    struct Section {
        uint32_t name;
        uint32_t type;
        uint64_t offset;
        uint64_t size;
        uint32_t link;
    };
    size_t HeaderSize() const { return is64_ ? 64 : 40; }
    Section ParseSection(const unsigned char* p) const {
        if (is64_) {
            return {static_cast<uint32_t>(Word(p, 4)), static_cast<uint32_t>(Word(p + 4, 4)),
                    Word(p + 24, 8), Word(p + 32, 8), static_cast<uint32_t>(Word(p + 40, 4))};
        }
        return {static_cast<uint32_t>(Word(p, 4)), static_cast<uint32_t>(Word(p + 4, 4)),
                Word(p + 16, 4), Word(p + 20, 4), static_cast<uint32_t>(Word(p + 24, 4))};
    }

  private:
    bool is64_;
    bool big_;
};

}  // namespace

std::optional<Bytes> FindElfBlock(VersionSource& source, const unsigned char* ident,
                                  size_t identSize) {
    if (identSize < 64) {
        return std::nullopt;  // shorter than any ELF header with sections
    }
    const unsigned char elfClass = ident[4];
    const unsigned char elfData = ident[5];
    if ((elfClass != 1 && elfClass != 2) || (elfData != 1 && elfData != 2)) {
        return std::nullopt;
    }
    const bool is64 = elfClass == 2;
    const ElfReader elf(is64, elfData == 2);
    const uint64_t shoff = elf.Addr(ident + (is64 ? 0x28 : 0x20));
    const size_t entrySize = elf.Word(ident + (is64 ? 0x3A : 0x2E), 2);
    uint64_t count = elf.Word(ident + (is64 ? 0x3C : 0x30), 2);
    uint64_t names = elf.Word(ident + (is64 ? 0x3E : 0x32), 2);
    if (shoff == 0 || entrySize < elf.HeaderSize()) {
        return std::nullopt;
    }
    Bytes header(entrySize);
    auto readSection = [&](uint64_t index) -> std::optional<ElfReader::Section> {
        if (index > (UINT64_MAX - shoff) / entrySize ||
            !source.Read(shoff + index * entrySize, header.data(), header.size())) {
            return std::nullopt;
        }
        return elf.ParseSection(header.data());
    };
    // Extended numbering: section 0 holds the real count and string-table index.
    constexpr uint64_t kXIndex = 0xFFFF;
    if (count == 0 || names == kXIndex) {
        const auto first = readSection(0);
        if (!first) {
            return std::nullopt;
        }
        if (count == 0) {
            count = first->size;
        }
        if (names == kXIndex) {
            names = first->link;
        }
    }
    count = std::min(count, kMaxElfSections);
    if (names >= count) {
        return std::nullopt;
    }
    const auto strings = readSection(names);
    if (!strings) {
        return std::nullopt;
    }
    std::array<unsigned char, kVersionSectionName.size() + 1> name{};
    for (uint64_t i = 0; i < count; ++i) {
        const auto section = readSection(i);
        if (!section) {
            return std::nullopt;
        }
        constexpr uint32_t kNoBits = 8;
        if (section->type == kNoBits || section->name > strings->size ||
            strings->size - section->name < name.size() ||
            strings->offset > UINT64_MAX - section->name ||
            !source.Read(strings->offset + section->name, name.data(), name.size()) ||
            !std::equal(kVersionSectionName.begin(), kVersionSectionName.end(), name.begin()) ||
            name.back() != 0) {
            continue;
        }
        return source.Read(section->offset, std::min<uint64_t>(section->size, kMaxBlockSize));
    }
    return std::nullopt;
}

}  // namespace hm::detail
