#include <algorithm>
#include <array>

#include "core/versionfind.h"

namespace hm {

namespace {

using detail::Bytes;
using detail::Le16;
using detail::Le32;

constexpr size_t kFixedPartSize = 52;
constexpr uint32_t kFixedSignature = 0xFEEF04BD;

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
