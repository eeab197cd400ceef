#include "inifile.h"

#include <new>

#include "exceptions.h"
#include "messages.h"
#include "os.h"
#include "upcase.h"
#include "ustring.h"

namespace hm {

namespace {

// Sections this small are searched line by line; an index costs more than
// it saves.
constexpr uint32_t kIndexedSectionSize = 16;

uint64_t HashIgnoringCase(std::u16string_view s) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    for (char16_t c : s) {
        h = (h ^ UpcaseUnit(c)) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    return h ^ (h >> 32);
}

size_t TableSizeFor(size_t count) {
    size_t size = 8;
    while (size < count * 2)
        size *= 2;
    return size;
}

// Name tables use open addressing: a slot holds an index + 1, 0 is empty.
// Only the first of several matching names goes in, so a look-up finds the
// first match.
template <class NameOf>
void InsertFirst(std::vector<uint32_t>& table, uint32_t index, NameOf nameOf) {
    const std::u16string_view name = nameOf(index);
    const size_t mask = table.size() - 1;
    for (size_t slot = HashIgnoringCase(name) & mask;; slot = (slot + 1) & mask) {
        const uint32_t held = table[slot];
        if (held == 0) {
            table[slot] = index + 1;
            return;
        }
        if (SameTextIgnoringCase(nameOf(held - 1), name))
            return;
    }
}

// The index + 1 of the first entry matching `name`, or 0.
template <class NameOf>
uint32_t FindFirst(const std::vector<uint32_t>& table, std::u16string_view name, NameOf nameOf) {
    const size_t mask = table.size() - 1;
    for (size_t slot = HashIgnoringCase(name) & mask;; slot = (slot + 1) & mask) {
        const uint32_t held = table[slot];
        if (held == 0 || SameTextIgnoringCase(nameOf(held - 1), name))
            return held;
    }
}

inline bool IsLineBreak(char16_t c) {
    return c == u'\r' || c == u'\n';
}

}  // namespace

TMemIniFile::TMemIniFile(std::u16string fileName, LegacyDecoderFactory legacy)
    : fileName_(std::move(fileName)) {
    try {
        TextLoader loader(legacy);
        const auto result = os::ReadFileChunks(
            fileName_, [&](uint64_t size) { loader.ReserveForBytes(size); },
            [&](const unsigned char* data, size_t size) {
                loader.Feed(data, size);
                return loader.WantsMore();
            });
        if (result == os::OpenResult::Absent)
            return;
        Parse(loader.Finish());
    } catch (const std::bad_alloc&) {
        // A file larger than memory is reported like any other failure.
        throw EOutOfMemory(std::u16string(kOutOfMemoryMessage));
    }
}

TMemIniFile TMemIniFile::FromBytes(std::string_view bytes, LegacyDecoderFactory legacy) {
    TMemIniFile ini;
    ini.Parse(DecodeText(bytes, legacy));
    return ini;
}

TMemIniFile TMemIniFile::FromText(std::u16string text) {
    TMemIniFile ini;
    if (text.size() > UINT32_MAX)
        throw EOutOfMemory(std::u16string(kOutOfMemoryMessage));
    ini.Parse(std::move(text));
    return ini;
}

TMemIniFile::TMemIniFile(TMemIniFile&&) noexcept = default;
TMemIniFile& TMemIniFile::operator=(TMemIniFile&&) noexcept = default;
TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::Parse(std::u16string text) {
    text_ = std::move(text);
    const char16_t* const base = text_.data();
    const size_t n = text_.size();
    auto span = [base](const char16_t* b, const char16_t* e) {
        return Span{static_cast<uint32_t>(b - base), static_cast<uint32_t>(e - b)};
    };
    size_t i = 0;
    while (i < n) {
        const size_t start = i;
        while (i < n && !IsLineBreak(base[i]))
            ++i;
        const char16_t* b = base + start;
        const char16_t* e = base + i;
        // One CR, then one LF: "\n\r" is two breaks.
        if (i < n && base[i] == u'\r')
            ++i;
        if (i < n && base[i] == u'\n')
            ++i;

        while (b < e && IsTrimmable(*b))
            ++b;
        while (e > b && IsTrimmable(e[-1]))
            --e;
        if (b == e || *b == u';')
            continue;
        if (*b == u'[' && e[-1] == u']' && e - b >= 2) {
            const char16_t* nb = b + 1;
            const char16_t* ne = e - 1;
            while (nb < ne && IsTrimmable(*nb))
                ++nb;
            while (ne > nb && IsTrimmable(ne[-1]))
                --ne;
            sections_.push_back(Section{span(nb, ne), static_cast<uint32_t>(lines_.size()), 0, {}});
            continue;
        }
        if (sections_.empty())
            continue;
        Line line;
        const char16_t* eq = b;
        while (eq < e && *eq != u'=')
            ++eq;
        if (eq == e) {
            line.bare = true;
        } else {
            const char16_t* ke = eq;
            while (ke > b && IsTrimmable(ke[-1]))
                --ke;
            const char16_t* vb = eq + 1;
            while (vb < e && IsTrimmable(*vb))
                ++vb;
            line.name = span(b, ke);
            line.value = span(vb, e);
        }
        lines_.push_back(line);
        ++sections_.back().lineCount;
    }

    sectionIndex_.assign(TableSizeFor(sections_.size()), 0);
    for (uint32_t s = 0; s < sections_.size(); ++s) {
        InsertFirst(sectionIndex_, s, [this](uint32_t k) { return View(sections_[k].name); });
    }
}

const TMemIniFile::Section* TMemIniFile::FindSection(std::u16string_view name) const {
    if (sections_.empty())
        return nullptr;
    const uint32_t found =
        FindFirst(sectionIndex_, name, [this](uint32_t k) { return View(sections_[k].name); });
    return found ? &sections_[found - 1] : nullptr;
}

void TMemIniFile::BuildKeyIndex(const Section& section) const {
    section.keyIndex.assign(TableSizeFor(section.lineCount), 0);
    for (uint32_t l = section.firstLine; l < section.firstLine + section.lineCount; ++l) {
        if (!lines_[l].bare) {
            InsertFirst(section.keyIndex, l, [this](uint32_t k) { return View(lines_[k].name); });
        }
    }
}

const TMemIniFile::Line* TMemIniFile::FindKey(const Section& section,
                                              std::u16string_view key) const {
    if (section.lineCount < kIndexedSectionSize) {
        for (uint32_t l = section.firstLine; l < section.firstLine + section.lineCount; ++l) {
            const Line& line = lines_[l];
            if (!line.bare && SameTextIgnoringCase(View(line.name), key))
                return &line;
        }
        return nullptr;
    }
    if (section.keyIndex.empty())
        BuildKeyIndex(section);
    const uint32_t found =
        FindFirst(section.keyIndex, key, [this](uint32_t k) { return View(lines_[k].name); });
    return found ? &lines_[found - 1] : nullptr;
}

void TMemIniFile::ReadSections(TStringList& list) const {
    list.Clear();
    for (const Section& s : sections_)
        list.Add(View(s.name));
}

void TMemIniFile::ReadSection(std::u16string_view section, TStringList& list) const {
    list.Clear();
    const Section* s = FindSection(section);
    if (!s)
        return;
    for (uint32_t l = s->firstLine; l < s->firstLine + s->lineCount; ++l) {
        const Line& line = lines_[l];
        list.Add(line.bare ? std::u16string_view() : View(line.name));
    }
}

std::u16string TMemIniFile::ReadString(std::u16string_view section, std::u16string_view key,
                                       std::u16string_view defaultValue) const {
    const Section* s = FindSection(section);
    const Line* line = s ? FindKey(*s, key) : nullptr;
    return std::u16string(line ? View(line->value) : defaultValue);
}

}  // namespace hm
