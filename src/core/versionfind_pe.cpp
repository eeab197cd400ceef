#include <algorithm>
#include <array>

#include "core/versionfind.h"

namespace hm::detail {

namespace {

constexpr uint32_t kRtVersion = 16;

struct PeSection {
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawSize;
    uint32_t rawOffset;
};

class PeImage {
  public:
    PeImage(VersionSource& source, std::vector<PeSection> sections)
        : source_(source), sections_(std::move(sections)) {}

    // The file offset of `size` bytes at `rva`, when one section holds them all.
    std::optional<uint64_t> Map(uint64_t rva, uint64_t size) const {
        for (const PeSection& s : sections_) {
            const uint64_t extent = s.virtualSize != 0 ? s.virtualSize : s.rawSize;
            if (rva < s.virtualAddress || rva - s.virtualAddress >= extent) {
                continue;
            }
            const uint64_t delta = rva - s.virtualAddress;
            if (delta + size > s.rawSize) {
                return std::nullopt;  // the bytes are not stored in the file
            }
            return uint64_t{s.rawOffset} + delta;
        }
        return std::nullopt;
    }

    std::optional<Bytes> ReadRva(uint64_t rva, size_t size) {
        const std::optional<uint64_t> offset = Map(rva, size);
        if (!offset) {
            return std::nullopt;
        }
        return source_.Read(*offset, size);
    }

  private:
    VersionSource& source_;
    std::vector<PeSection> sections_;
};

struct ResourceEntry {
    uint32_t name;
    uint32_t target;
    bool IsDirectory() const { return (target & 0x80000000u) != 0; }
    uint32_t Offset() const { return target & 0x7FFFFFFFu; }
};

std::optional<std::vector<ResourceEntry>> ReadResourceDirectory(PeImage& image, uint64_t base,
                                                                uint32_t offset) {
    const std::optional<Bytes> header = image.ReadRva(base + offset, 16);
    if (!header) {
        return std::nullopt;
    }
    const size_t count = size_t{Le16(header->data() + 12)} + Le16(header->data() + 14);
    const std::optional<Bytes> raw = image.ReadRva(base + offset + 16, count * 8);
    if (!raw) {
        return std::nullopt;
    }
    std::vector<ResourceEntry> entries(count);
    for (size_t i = 0; i < count; ++i) {
        entries[i] = {Le32(raw->data() + i * 8), Le32(raw->data() + i * 8 + 4)};
    }
    return entries;
}

}  // namespace

std::optional<Bytes> FindPeBlock(VersionSource& source, const unsigned char* dos, size_t dosSize) {
    if (dosSize < 0x40) {
        return std::nullopt;
    }
    const uint64_t peOffset = Le32(dos + 0x3C);
    std::array<unsigned char, 24> coff{};
    if (!source.Read(peOffset, coff.data(), coff.size()) ||
        !std::equal(coff.begin(), coff.begin() + 4, "PE\0\0")) {
        return std::nullopt;
    }
    const size_t sectionCount = Le16(coff.data() + 6);
    const size_t optionalSize = Le16(coff.data() + 20);
    const std::optional<Bytes> optional = source.Read(peOffset + coff.size(), optionalSize);
    if (!optional || optionalSize < 2) {
        return std::nullopt;
    }
    size_t countAt = 0;
    switch (Le16(optional->data())) {
        case 0x10B:  // PE32
            countAt = 92;
            break;
        case 0x20B:  // PE32+
            countAt = 108;
            break;
        default:
            return std::nullopt;
    }
    const size_t directoriesAt = countAt + 4;
    constexpr size_t kResourceDirectory = 2;
    const size_t resourceAt = directoriesAt + kResourceDirectory * 8;
    if (resourceAt + 8 > optionalSize || Le32(optional->data() + countAt) <= kResourceDirectory) {
        return std::nullopt;
    }
    const uint32_t resourceRva = Le32(optional->data() + resourceAt);
    if (resourceRva == 0) {
        return std::nullopt;
    }

    const std::optional<Bytes> table =
        source.Read(peOffset + coff.size() + optionalSize, sectionCount * 40);
    if (!table) {
        return std::nullopt;
    }
    std::vector<PeSection> sections(sectionCount);
    for (size_t i = 0; i < sectionCount; ++i) {
        const unsigned char* s = table->data() + i * 40;
        sections[i] = {Le32(s + 12), Le32(s + 8), Le32(s + 16), Le32(s + 20)};
    }
    PeImage image(source, std::move(sections));

    // Level 1: the type RT_VERSION, an ID entry.
    const auto types = ReadResourceDirectory(image, resourceRva, 0);
    if (!types) {
        return std::nullopt;
    }
    const auto type = std::find_if(types->begin(), types->end(), [](const ResourceEntry& e) {
        return e.name == kRtVersion && e.IsDirectory();
    });
    if (type == types->end()) {
        return std::nullopt;
    }
    // Level 2: the first name; level 3: its first language.
    const auto names = ReadResourceDirectory(image, resourceRva, type->Offset());
    if (!names || names->empty() || !names->front().IsDirectory()) {
        return std::nullopt;
    }
    const auto languages = ReadResourceDirectory(image, resourceRva, names->front().Offset());
    if (!languages || languages->empty() || languages->front().IsDirectory()) {
        return std::nullopt;
    }
    const std::optional<Bytes> data =
        image.ReadRva(uint64_t{resourceRva} + languages->front().Offset(), 16);
    if (!data) {
        return std::nullopt;
    }
    const size_t size = std::min<size_t>(Le32(data->data() + 4), kMaxBlockSize);
    return image.ReadRva(Le32(data->data()), size);
}

}  // namespace hm::detail
