// The version-block reader: finds the Windows version block ("VS_VERSION_INFO")
// of an executable and answers its string values. It reads the block from a
// PE file's resources (RT_VERSION) and from an ELF file's section .hm_version,
// where the Linux build carries the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/exceptions.h"

namespace hm {

class EJclFileVersionInfoError : public Exception {
  public:
    using Exception::Exception;
};

// "The file %s does not exist", the path standing for %s.
std::u16string FileDoesNotExistMessage(std::u16string_view path);
inline constexpr std::u16string_view kNoVersionInfoMessage =
    u"File contains no version information";
// "システム エラー。コード: %d。", a line break and the system's text for the
// code; "OS 機能呼び出しの失敗" for code 0.
std::u16string SystemErrorMessage(int code, std::u16string_view systemText);

// The name of the ELF section that carries the block.
inline constexpr std::string_view kVersionSectionName = ".hm_version";

// The fixed part of the block (VS_FIXEDFILEINFO), 13 little-endian words.
struct FixedFileInfo {
    uint32_t signature = 0;  // always 0xFEEF04BD once read
    uint32_t strucVersion = 0;
    uint32_t fileVersionMS = 0;
    uint32_t fileVersionLS = 0;
    uint32_t productVersionMS = 0;
    uint32_t productVersionLS = 0;
    uint32_t fileFlagsMask = 0;
    uint32_t fileFlags = 0;
    uint32_t fileOS = 0;
    uint32_t fileType = 0;
    uint32_t fileSubtype = 0;
    uint32_t fileDateMS = 0;
    uint32_t fileDateLS = 0;
};

class TJclFileVersionInfo {
  public:
    using Item = std::pair<std::u16string, std::u16string>;

    // Reads the block of the file at `fileName`. Throws EJclFileVersionInfoError
    // when the file is missing or a folder, when it has no block or the block's
    // root does not parse, and when the system fails to read it.
    explicit TJclFileVersionInfo(const std::u16string& fileName);

    // Values of the first string table in the block's order, each up to its
    // first NUL; empty for a missing key or when there is no string table.
    std::u16string GetString(std::u16string_view key) const;
    std::u16string CompanyName() const { return GetString(u"CompanyName"); }
    std::u16string FileDescription() const { return GetString(u"FileDescription"); }
    std::u16string FileVersion() const { return GetString(u"FileVersion"); }
    std::u16string LegalCopyright() const { return GetString(u"LegalCopyright"); }
    std::u16string ProductName() const { return GetString(u"ProductName"); }
    std::u16string ProductVersion() const { return GetString(u"ProductVersion"); }

    // Always 0: the first string table is the one answered from.
    int LanguageIndex() const { return 0; }
    // The first string table's key (such as "041103A4"), and its entries in order.
    const std::u16string& TableKey() const { return tableKey_; }
    const std::vector<Item>& Items() const { return items_; }

    const FixedFileInfo& FixedInfo() const { return fixed_; }
    // The Translation list: pairs of language and code page.
    const std::vector<std::pair<uint16_t, uint16_t>>& Translations() const { return translations_; }

  private:
    FixedFileInfo fixed_;
    std::u16string tableKey_;
    std::vector<Item> items_;
    std::vector<std::pair<uint16_t, uint16_t>> translations_;

    void Parse(const std::vector<unsigned char>& block);
};

}  // namespace hm
