// The checker as a user runs it: the real executable, real files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "core/ustring.h"
#include "testsupport.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace hm {
namespace {

namespace fs = std::filesystem;
using test::RunProcess;

std::string Tool() {
    return HM_INI_TOOL;
}

const test::ProcessOptions kUtf8Locale{false, {"LC_ALL=C.UTF-8"}};

// Whether a file's text depends on the system's legacy code page: no
// byte-order mark, bytes beyond ASCII, and not well-formed UTF-8.
bool DependsOnLegacyCodePage(const std::string& bytes) {
#ifdef _WIN32
    if (::GetACP() == CP_UTF8)
        return false;
    const bool marked = bytes.rfind("\xEF\xBB\xBF", 0) == 0 || bytes.rfind("\xFF\xFE", 0) == 0 ||
                        bytes.rfind("\xFE\xFF", 0) == 0;
    if (marked || ToUtf8(FromUtf8(bytes)) == bytes)
        return false;
    for (unsigned char c : bytes) {
        if (c >= 0x80)
            return true;
    }
#else
    (void)bytes;  // the tests pin a UTF-8 locale
#endif
    return false;
}

// Each tests/data/ini/NAME.ini has the checker's expected output beside it in
// NAME.expected. HM_UPDATE_GOLDEN=1 rewrites those from the current output.
TEST(HollowmereIniTest, GoldenFiles) {
    const bool update = std::getenv("HM_UPDATE_GOLDEN") != nullptr;
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(test::DataDir() / "ini")) {
        if (entry.path().extension() != ".ini")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        if (DependsOnLegacyCodePage(test::ReadBytes(entry.path())))
            continue;
        const auto result = RunProcess({Tool(), entry.path().string()}, kUtf8Locale);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        auto expectedPath = entry.path();
        expectedPath.replace_extension(".expected");
        if (update)
            test::WriteBytes(expectedPath, result.out);
        ASSERT_TRUE(fs::exists(expectedPath));
        EXPECT_EQ(result.out, test::ReadBytes(expectedPath));
        ++checked;
    }
    EXPECT_GE(checked, 15);
}

TEST(HollowmereIniTest, MissingFileIsAnEmptyCatalogue) {
    test::TempDir dir;
    const auto result = RunProcess({Tool(), (dir / "nothing.ini").string()}, kUtf8Locale);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "CATALOGUE\n");
}

TEST(HollowmereIniTest, WithoutArgumentReadsTheFileBesideTheExecutable) {
    test::TempDir dir;
    const auto copy = dir / fs::path(Tool()).filename();
    fs::copy_file(Tool(), copy);
    test::WriteBytes(dir / "ini" / "command.ini", "[Work]\r\n/srv=Server\r\n");
    const auto result = RunProcess({copy.string()}, kUtf8Locale);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
              "S Work\n  K /srv = Server\nCATALOGUE\nG Work\n  E Server - /srv | /srv\n");
}

#ifndef _WIN32
TEST(HollowmereIniTest, UnreadableFileIsAnError) {
    test::TempDir dir;
    const auto path = dir / "command.ini";
    test::WriteBytes(path, "[a]\n");
    fs::permissions(path, fs::perms::none);
    test::ProcessOptions options = kUtf8Locale;
    options.dropRoot = true;  // root could read it anyway
    // A copy the unprivileged user can reach wherever the checkout lies
    // (a private folder, say).
    const auto tool = dir / "hollowmere-ini";
    fs::copy_file(Tool(), tool);
    const auto result = RunProcess({tool.string(), path.string()}, options);
    ASSERT_LT(result.exitCode, 126) << result.err;
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "ファイル " + path.string() + " は開けません。 Permission denied \n");
}
#endif

#ifdef _WIN32
// The same catalogue saved as Shift-JIS by an older editor and as UTF-8
// without a mark by today's Notepad: the UTF-8 one reads right on every
// Windows, the Shift-JIS one on a Japanese Windows (code page 932). ctest runs
// this once more with Wine in a Japanese locale, asking for that code page
// through HM_EXPECT_ACP.
TEST(HollowmereIniTest, FilesWithoutMarkWhateverTheCodePage) {
    const UINT acp = ::GetACP();
    if (const char* expected = std::getenv("HM_EXPECT_ACP")) {
        ASSERT_EQ(acp, static_cast<UINT>(std::atoi(expected)));
    }
    const auto dir = test::DataDir() / "codepage";
    const std::string expected = test::ReadBytes(dir / "catalogue.expected");
    for (const char* file : {"utf-8.ini", "shift-jis.ini"}) {
        if (std::string_view(file) == "shift-jis.ini" && acp != 932)
            continue;
        SCOPED_TRACE(file);
        const auto result = RunProcess({Tool(), (dir / file).string()});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, expected);
    }
}
#endif

TEST(HollowmereIniTest, UsageErrors) {
    const auto result = RunProcess({Tool(), "a", "b"}, kUtf8Locale);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("usage: hollowmere-ini [FILE]"), std::string::npos);
}

}  // namespace
}  // namespace hm
