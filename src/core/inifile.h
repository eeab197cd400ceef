// The reader of the command file: loads an INI file once, then answers
// ReadSections / ReadSection / ReadString from memory. Names match without
// regard to letter case; the first matching section, and within it the first
// matching entry, answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stringlist.h"
#include "textdecode.h"

namespace hm {

class TMemIniFile {
  public:
    // Loads the file. A missing file, a folder or a link to nothing gives an
    // empty reader; a file that exists but cannot be read raises EFOpenError.
    explicit TMemIniFile(std::u16string fileName,
                         LegacyDecoderFactory legacy = &MakeSystemLegacyDecoder);

    // A reader over bytes already in memory (tests, fuzzing, tools).
    static TMemIniFile FromBytes(std::string_view bytes,
                                 LegacyDecoderFactory legacy = &MakeSystemLegacyDecoder);
    static TMemIniFile FromText(std::u16string text);

    TMemIniFile(TMemIniFile&&) noexcept;
    TMemIniFile& operator=(TMemIniFile&&) noexcept;
    ~TMemIniFile();

    const std::u16string& FileName() const { return fileName_; }

    void ReadSections(TStringList& list) const;
    void ReadSection(std::u16string_view section, TStringList& list) const;
    std::u16string ReadString(std::u16string_view section, std::u16string_view key,
                              std::u16string_view defaultValue) const;

  private:
    TMemIniFile() = default;
    void Parse(std::u16string text);

    struct Span {
        uint32_t offset = 0;
        uint32_t length = 0;
    };
    // A line without '=' (a bare line) has no name; its name's length says so.
    struct Line {
        static constexpr uint32_t kBare = UINT32_MAX;
        Span name{0, kBare};
        Span value;
        bool Bare() const { return name.length == kBare; }
    };
    struct Section {
        Span name;
        uint32_t firstLine = 0;
        uint32_t lineCount = 0;
        // Open-addressed table of line indices, built on the first key
        // look-up in this section.
        mutable std::vector<uint32_t> keyIndex;
    };

    std::u16string_view View(Span s) const {
        return std::u16string_view(text_).substr(s.offset, s.length);
    }
    const Section* FindSection(std::u16string_view name) const;
    const Line* FindKey(const Section& section, std::u16string_view key) const;
    void BuildKeyIndex(const Section& section) const;

    std::u16string fileName_;
    std::u16string text_;
    std::vector<Section> sections_;
    std::vector<Line> lines_;
    std::vector<uint32_t> sectionIndex_;
    // The index + 1 of the section that answered last, or 0.
    mutable uint32_t lastSection_ = 0;
};

}  // namespace hm
