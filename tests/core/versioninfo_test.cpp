#include "core/versioninfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/os.h"
#include "core/ustring.h"
#include "testsupport.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using hm::EJclFileVersionInfoError;
using hm::TJclFileVersionInfo;
using hm::test::TempDir;

#ifdef _WIN32
constexpr std::u16string_view kLineBreak = u"\r\n";
#else
constexpr std::u16string_view kLineBreak = u"\n";
#endif

fs::path Data() {
    return hm::test::DataDir() / "version";
}

std::u16string U16(const fs::path& path) {
#ifdef _WIN32
    return path.u16string();
#else
    return hm::PathFromNative(path.string());
#endif
}

// The running test program, found as the program finds itself.
fs::path Self() {
#ifdef _WIN32
    return fs::path(hm::os::ExecutablePath());
#else
    return hm::PathToNative(hm::os::ExecutablePath());
#endif
}

// The message of the error that constructing a reader on `path` raises, or
// nothing when it succeeds.
std::optional<std::u16string> ErrorOf(const fs::path& path) {
    try {
        TJclFileVersionInfo info(U16(path));
    } catch (const EJclFileVersionInfoError& e) {
        return e.Message();
    }
    return std::nullopt;
}

std::vector<char> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The values that the project's version data puts into every build.
void ExpectProjectValues(const TJclFileVersionInfo& info) {
    EXPECT_EQ(info.ProductName(), u"Hollowmere");
    EXPECT_EQ(info.FileVersion(), u"0.1.0.0");
    EXPECT_EQ(info.LegalCopyright(), u"Hollowmere Project");
}

struct FixtureCase {
    const char* file;
    const char16_t* productName;
    const char16_t* fileVersion;
    const char16_t* legalCopyright;
};

TEST(VersionInfo, AnswersFromTheFirstStringTableOfEachFixture) {
    const FixtureCase cases[] = {
        // The project's block, as Windows resources and as ELF sections.
        {"hollowmere-pe64.exe", u"Hollowmere", u"0.1.0.0", u"Hollowmere Project"},
        {"hollowmere-pe32.exe", u"Hollowmere", u"0.1.0.0", u"Hollowmere Project"},
        {"hollowmere-elf64-le.elf", u"Hollowmere", u"0.1.0.0", u"Hollowmere Project"},
        {"hollowmere-elf64-be.elf", u"Hollowmere", u"0.1.0.0", u"Hollowmere Project"},
        {"hollowmere-elf32-le.elf", u"Hollowmere", u"0.1.0.0", u"Hollowmere Project"},
        {"hollowmere-elf32-be.elf", u"Hollowmere", u"0.1.0.0", u"Hollowmere Project"},
        {"hollowmere-elf64-extended.elf", u"Hollowmere", u"0.1.0.0", u"Hollowmere Project"},
        // The first of two tables, though Translation names the second first.
        {"several-tables.exe", u"First product", u"1.2.3.4", u"First maker"},
        // Up to the first NUL; a value without one ends with its node.
        {"nul-in-value.exe", u"Before", u"9.8.7.6", u""},
        // Keys missing from the first table are empty, even when a later has them.
        {"missing-keys.exe", u"", u"", u""},
        {"no-string-table.exe", u"", u"", u""},
        {"var-first.exe", u"Var first", u"", u""},
    };
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            const TJclFileVersionInfo info(U16(Data() / c.file));
            EXPECT_EQ(info.ProductName(), c.productName);
            EXPECT_EQ(info.FileVersion(), c.fileVersion);
            EXPECT_EQ(info.LegalCopyright(), c.legalCopyright);
        } catch (const EJclFileVersionInfoError& e) {
            ADD_FAILURE() << hm::ToUtf8(e.Message());
        }
    }
}

TEST(VersionInfo, RejectsFilesWithoutAUsableBlock) {
    const char* files[] = {
        "bad-signature.exe",        // fixed part's signature is not 0xFEEF04BD
        "no-fixed-part.exe",        // root without its 52 bytes
        "bad-root-key.exe",         // root key is not VS_VERSION_INFO
        "no-version-resource.exe",  // resources, none of them RT_VERSION
        "no-section.elf",           // an ELF file without .hm_version
        "not-an-executable.txt",    // begins with "MZ" and is too short for a PE file
        "empty.bin",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ErrorOf(Data() / file), u"File contains no version information");
    }
}

void ExpectWholeProjectBlock(const TJclFileVersionInfo& info) {
    EXPECT_EQ(info.LanguageIndex(), 0);
    EXPECT_EQ(info.TableKey(), u"041103A4");
    const std::vector<TJclFileVersionInfo::Item> expected = {
        {u"CompanyName", u"Hollowmere Project"},
        {u"FileDescription", u"フォルダーを開くタスクトレイ常駐ツール"},
        {u"FileVersion", u"0.1.0.0"},
        {u"LegalCopyright", u"Hollowmere Project"},
        {u"ProductName", u"Hollowmere"},
        {u"ProductVersion", u"1.0.0.0"},
    };
    EXPECT_EQ(info.Items(), expected);
    // Look-ups ignore ASCII case, as Windows' do.
    EXPECT_EQ(info.GetString(u"productversion"), u"1.0.0.0");
    EXPECT_EQ(info.GetString(u"Comments"), u"");

    const hm::FixedFileInfo& fixed = info.FixedInfo();
    EXPECT_EQ(fixed.signature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.fileVersionMS, 0x00000001u);  // 0.1
    EXPECT_EQ(fixed.fileVersionLS, 0x00000000u);  // .0.0
    EXPECT_EQ(fixed.productVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.productVersionLS, 0x00000000u);
    EXPECT_EQ(fixed.fileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed.fileFlags, 0u);
    EXPECT_EQ(fixed.fileOS, 0x4u);
    EXPECT_EQ(fixed.fileType, 0x1u);
    EXPECT_EQ(fixed.fileSubtype, 0u);
    using Pair = std::pair<uint16_t, uint16_t>;
    EXPECT_EQ(info.Translations(), std::vector<Pair>{Pair(0x0411, 0x03A4)});
}

// The block that the project's version data describes: as the Windows
// resource script makes it, as this test program carries it through
// hm_embed_version (as the program does), and in a stripped copy of it.
TEST(VersionInfo, ReadsTheWholeProjectBlock) {
    for (const fs::path& file :
         {Data() / "hollowmere-pe64.exe", Self(), fs::path(HM_STRIPPED_COPY)}) {
        SCOPED_TRACE(file.string());
        ExpectWholeProjectBlock(TJclFileVersionInfo(U16(file)));
    }
}

TEST(VersionInfo, MissingFilesAndFoldersDoNotExist) {
    TempDir dir;
    std::ofstream(dir.path() / "plain.txt") << "text";
    fs::create_directory(dir.path() / u"フォルダー.exe");
    const std::u16string base = U16(dir.path());
    std::vector<std::u16string> paths = {
        base + u"/absent.exe",
        base + u"/フォルダー.exe",
        base,
        base + u"/plain.txt/below.exe",  // a file used as a folder
        u"",
    };
#ifndef _WIN32
    fs::create_symlink("loop.exe", dir.path() / "loop.exe");
    paths.push_back(base + u"/loop.exe");  // a link to itself
#endif
    for (const std::u16string& path : paths) {
        SCOPED_TRACE(hm::ToUtf8(path));
        try {
            TJclFileVersionInfo info(path);
            ADD_FAILURE() << "no error";
        } catch (const EJclFileVersionInfoError& e) {
            EXPECT_EQ(e.Message(), u"The file " + path + u" does not exist");
        }
    }
}

// A reader that loaded the whole file would need 16 GiB here; the file is
// sparse, so only the ranges the reader asks for cost anything.
TEST(VersionInfo, ReadsOnlyTheRangesItNeedsOfAHugeFile) {
    TempDir dir;
    const fs::path huge = dir.path() / "huge.exe";
    fs::copy_file(Data() / "hollowmere-pe64.exe", huge);
    fs::resize_file(huge, uint64_t{16} << 30);
    ExpectProjectValues(TJclFileVersionInfo(U16(huge)));
}

#ifdef __linux__
// Files that exist but whose reading the system fails: the kernel fails a
// read of a process's memory at address 0 with EIO, and a positioned read of
// a FIFO with ESPIPE.
TEST(VersionInfo, ReportsTheSystemsReadFailure) {
    TempDir dir;
    const fs::path fifo = dir.path() / "fifo.exe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<fs::path, int> cases[] = {{"/proc/self/mem", EIO}, {fifo, ESPIPE}};
    for (const auto& [path, code] : cases) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(ErrorOf(path), u"システム エラー。コード: " + hm::FromUtf8(std::to_string(code)) +
                                     u"。\n" + hm::FromUtf8(std::system_category().message(code)));
    }
}
#endif

#ifdef _WIN32
// A file that another handle holds without sharing cannot be opened: the
// system's failure, with its code and text.
TEST(VersionInfo, ReportsTheSystemsOpenFailure) {
    TempDir dir;
    const fs::path locked = dir.path() / "locked.exe";
    fs::copy_file(Data() / "hollowmere-pe64.exe", locked);
    const HANDLE holder = ::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const std::optional<std::u16string> error = ErrorOf(locked);
    ::CloseHandle(holder);
    const std::u16string prefix = u"システム エラー。コード: 32。\r\n";
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->substr(0, prefix.size()), prefix);
    EXPECT_GT(error->size(), prefix.size());   // the system's text follows
    EXPECT_EQ(ErrorOf(locked), std::nullopt);  // readable once the holder is gone
}
#else
// Permission bits bind only an unprivileged user, so the reader runs as one:
// a file it may not read is the system's failure; a file inside a folder it
// may not search cannot even be looked up, so it does not exist.
TEST(VersionInfo, PermissionsDeniedBySystem) {
    TempDir dir;
    const fs::path unreadable = dir.path() / "unreadable.exe";
    const fs::path closed = dir.path() / "closed";
    fs::copy_file(Data() / "hollowmere-pe64.exe", unreadable);
    fs::create_directory(closed);
    fs::copy_file(Data() / "hollowmere-pe64.exe", closed / "inside.exe");
    fs::permissions(unreadable, fs::perms::none);
    fs::permissions(closed, fs::perms::none);
    const auto messageOf = [](const fs::path& path) {
        return hm::test::RunInChild(
                   [&](std::string& out) {
                       const std::optional<std::u16string> error = ErrorOf(path);
                       out = error ? hm::ToUtf8(*error) : "read";
                       return 0;
                   },
                   true)
            .out;
    };
    EXPECT_EQ(messageOf(unreadable),
              "システム エラー。コード: 13。\n" + std::system_category().message(EACCES));
    EXPECT_EQ(messageOf(closed / "inside.exe"),
              "The file " + (closed / "inside.exe").string() + " does not exist");
    fs::permissions(closed, fs::perms::owner_all);
}
#endif

TEST(VersionInfo, SystemErrorMessageWithoutACode) {
    EXPECT_EQ(hm::SystemErrorMessage(0, u""), u"OS 機能呼び出しの失敗");
    EXPECT_EQ(hm::SystemErrorMessage(13, u"Permission denied"),
              u"システム エラー。コード: 13。" + std::u16string(kLineBreak) + u"Permission denied");
}

// Where the block lies in a file: from its root's header, found by the root's
// key, for the root's wLength bytes.
std::pair<size_t, size_t> BlockRange(const std::vector<char>& bytes) {
    const std::u16string_view rootKey = u"VS_VERSION_INFO";
    const std::string keyBytes(reinterpret_cast<const char*>(rootKey.data()), rootKey.size() * 2);
    const auto key = std::search(bytes.begin(), bytes.end(), keyBytes.begin(), keyBytes.end());
    if (key - bytes.begin() < 6) {
        return {0, 0};
    }
    const size_t at = static_cast<size_t>(key - bytes.begin()) - 6;
    const size_t length = static_cast<unsigned char>(bytes[at]) |
                          static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    return {at, at + length};
}

bool Contains(const std::vector<char>& bytes, const std::vector<char>& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// The resource script (through windres) and the binary block (in the ELF
// section) are two outputs of one generator: they must be the same bytes, and
// the fixtures must still match the version data the build generates from.
TEST(VersionInfo, ResourceScriptAndSectionCarryTheSameBlock) {
    const std::vector<char> generated = ReadAll(HM_VERSION_BLOCK_FILE);
    ASSERT_FALSE(generated.empty());
    for (const char* name : {"hollowmere-pe64.exe", "hollowmere-pe32.exe",
                             "hollowmere-elf64-le.elf", "hollowmere-elf32-be.elf"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Contains(ReadAll(Data() / name), generated));
    }
    EXPECT_TRUE(Contains(ReadAll(HM_STRIPPED_COPY), generated));
}

// Cut the file after every byte: while the cut falls before the block's last
// byte the file has no version information; from there on it reads in full.
// In these PE fixtures the block is the last thing that the reader needs; the
// ELF ones keep their section headers at the end.
TEST(VersionInfo, TruncatedFilesHaveNoVersionInformation) {
    TempDir dir;
    for (const char* name : {"hollowmere-pe64.exe", "hollowmere-pe32.exe",
                             "hollowmere-elf32-be.elf", "several-tables.exe"}) {
        SCOPED_TRACE(name);
        const std::vector<char> bytes = ReadAll(Data() / name);
        const size_t blockEnd = BlockRange(bytes).second;
        ASSERT_GT(blockEnd, 0u);
        const bool sectionsAtEnd = std::string_view(name).ends_with(".elf");
        const fs::path cut = dir.path() / "cut";
        for (size_t size = 0; size < bytes.size(); ++size) {
            std::ofstream(cut, std::ios::binary | std::ios::trunc).write(bytes.data(), size);
            const std::optional<std::u16string> error = ErrorOf(cut);
            if (size < blockEnd || sectionsAtEnd) {
                ASSERT_EQ(error, u"File contains no version information") << "cut at " << size;
            } else {
                ASSERT_EQ(error, std::nullopt) << "cut at " << size;
            }
        }
    }
}

}  // namespace
