#include "core/versioninfo.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "core/readonlyfile.h"

namespace hm {

namespace {

using detail::ReadOnlyFile;
using Bytes = std::vector<unsigned char>;

// A node's wLength is 16 bits, so no block is longer than this.
constexpr size_t kMaxBlockSize = 0xFFFF;
constexpr size_t kFixedPartSize = 52;
constexpr uint32_t kFixedSignature = 0xFEEF04BD;
constexpr uint32_t kRtVersion = 16;
// Far beyond what a linker writes; bounds the work on a forged header.
constexpr uint64_t kMaxElfSections = 1u << 20;

#ifdef _WIN32
constexpr std::u16string_view kLineBreak = u"\r\n";
#else
constexpr std::u16string_view kLineBreak = u"\n";
#endif

uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads exact ranges of the file; a read that the system fails ends the
// construction with the system-error message.
class Source {
  public:
    explicit Source(ReadOnlyFile& file) : file_(file) {}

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

// --- PE: resource directory -> RT_VERSION -> first name -> first language.

struct PeSection {
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawSize;
    uint32_t rawOffset;
};

class PeImage {
  public:
    PeImage(Source& source, std::vector<PeSection> sections)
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
    Source& source_;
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

std::optional<Bytes> FindPeBlock(Source& source, const unsigned char* dos, size_t dosSize) {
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

// --- ELF: the section named .hm_version.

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

std::optional<Bytes> FindElfBlock(Source& source, const unsigned char* ident, size_t identSize) {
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

std::optional<Bytes> FindBlock(Source& source) {
    std::array<unsigned char, 64> head{};
    const size_t headSize = source.ReadUpTo(0, head.data(), head.size());
    if (headSize >= 2 && head[0] == 'M' && head[1] == 'Z') {
        return FindPeBlock(source, head.data(), headSize);
    }
    if (headSize >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
        return FindElfBlock(source, head.data(), headSize);
    }
    return std::nullopt;
}

// --- The block: nodes of wLength, wValueLength, wType, key, value, children,
// each part aligned to 32 bits from the block's start.

struct Node {
    size_t end;
    std::u16string key;
    size_t valueAt;
    size_t valueSize;  // in bytes, within the node
    size_t childrenAt;
};

constexpr size_t Align4(size_t at) {
    return (at + 3) & ~size_t{3};
}

std::optional<Node> ReadNode(const Bytes& block, size_t at, size_t limit) {
    if (at > limit || limit - at < 6) {
        return std::nullopt;
    }
    const size_t length = Le16(block.data() + at);
    if (length < 6 || length > limit - at) {
        return std::nullopt;
    }
    Node node{at + length, {}, 0, 0, 0};
    size_t p = at + 6;
    for (;; p += 2) {
        if (node.end - p < 2) {
            return std::nullopt;  // the key has no terminating NUL
        }
        const char16_t c = static_cast<char16_t>(Le16(block.data() + p));
        if (c == 0) {
            break;
        }
        node.key.push_back(c);
    }
    node.valueAt = std::min(Align4(p + 2), node.end);
    const size_t valueLength = Le16(block.data() + at + 2);
    const bool text = Le16(block.data() + at + 4) == 1;
    node.valueSize = std::min(text ? valueLength * 2 : valueLength, node.end - node.valueAt);
    node.childrenAt = std::min(Align4(node.valueAt + node.valueSize), node.end);
    return node;
}

template <typename Visit>
void ForEachChild(const Bytes& block, const Node& parent, Visit visit) {
    for (size_t at = parent.childrenAt; at < parent.end;) {
        const std::optional<Node> child = ReadNode(block, at, parent.end);
        if (!child || !visit(*child)) {
            return;
        }
        at = Align4(child->end);
    }
}

std::u16string TextValue(const Bytes& block, const Node& node) {
    std::u16string value;
    for (size_t p = node.valueAt; p + 2 <= node.valueAt + node.valueSize; p += 2) {
        const char16_t c = static_cast<char16_t>(Le16(block.data() + p));
        if (c == 0) {
            break;
        }
        value.push_back(c);
    }
    return value;
}

char16_t AsciiUpper(char16_t c) {
    return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c;
}

// Keys match without regard to ASCII case, as Windows' own look-up does.
bool SameKey(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto x, auto y) {
               return AsciiUpper(x) == AsciiUpper(y);
           });
}

}  // namespace

std::u16string FileDoesNotExistMessage(std::u16string_view path) {
    return u"The file " + std::u16string(path) + u" does not exist";
}

std::u16string SystemErrorMessage(int code, std::u16string_view systemText) {
    if (code == 0) {
        return u"OS 機能呼び出しの失敗";
    }
    const std::string digits = std::to_string(code);
    return u"システム エラー。コード: " + std::u16string(digits.begin(), digits.end()) + u"。" +
           std::u16string(kLineBreak) + std::u16string(systemText);
}

TJclFileVersionInfo::TJclFileVersionInfo(const std::u16string& fileName) {
    ReadOnlyFile file;
    switch (file.Open(fileName)) {
        case ReadOnlyFile::OpenResult::Opened:
            break;
        case ReadOnlyFile::OpenResult::Absent:
            throw EJclFileVersionInfoError(FileDoesNotExistMessage(fileName));
        case ReadOnlyFile::OpenResult::Failed:
            throw EJclFileVersionInfoError(
                SystemErrorMessage(file.ErrorCode(), detail::SystemErrorText(file.ErrorCode())));
    }
    Source source(file);
    const std::optional<Bytes> block = FindBlock(source);
    if (!block) {
        throw EJclFileVersionInfoError(std::u16string(kNoVersionInfoMessage));
    }
    Parse(*block);
}

void TJclFileVersionInfo::Parse(const Bytes& block) {
    std::optional<Node> root = ReadNode(block, 0, block.size());
    if (!root || root->key != u"VS_VERSION_INFO" || Le16(block.data() + 2) != kFixedPartSize ||
        root->end - root->valueAt < kFixedPartSize ||
        Le32(block.data() + root->valueAt) != kFixedSignature) {
        throw EJclFileVersionInfoError(std::u16string(kNoVersionInfoMessage));
    }
    // The fixed part is binary whatever wType claims.
    root->valueSize = kFixedPartSize;
    root->childrenAt = std::min(Align4(root->valueAt + kFixedPartSize), root->end);
    std::array<uint32_t, 13> words{};
    for (size_t i = 0; i < words.size(); ++i) {
        words[i] = Le32(block.data() + root->valueAt + i * 4);
    }
    fixed_ = {words[0], words[1], words[2], words[3],  words[4],  words[5], words[6],
              words[7], words[8], words[9], words[10], words[11], words[12]};

    bool haveStrings = false;
    bool haveTranslations = false;
    ForEachChild(block, *root, [&](const Node& part) {
        if (part.key == u"StringFileInfo" && !haveStrings) {
            haveStrings = true;
            // Only the first string table counts.
            ForEachChild(block, part, [&](const Node& table) {
                tableKey_ = table.key;
                ForEachChild(block, table, [&](const Node& entry) {
                    items_.emplace_back(entry.key, TextValue(block, entry));
                    return true;
                });
                return false;
            });
        } else if (part.key == u"VarFileInfo" && !haveTranslations) {
            haveTranslations = true;
            ForEachChild(block, part, [&](const Node& var) {
                if (var.key != u"Translation") {
                    return true;
                }
                for (size_t p = var.valueAt; p + 4 <= var.valueAt + var.valueSize; p += 4) {
                    translations_.emplace_back(Le16(block.data() + p), Le16(block.data() + p + 2));
                }
                return false;
            });
        }
        return true;
    });
}

std::u16string TJclFileVersionInfo::GetString(std::u16string_view key) const {
    for (const Item& item : items_) {
        if (SameKey(item.first, key)) {
            return item.second;
        }
    }
    return {};
}

}  // namespace hm
