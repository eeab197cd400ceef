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
    const std::string tail =
        "\n  beside the program\n"
        "S Work\n  K /srv = Server\nCATALOGUE\nG Work\n  E Server - /srv | /srv\n";
#ifdef _WIN32
    // Wine names the folder its own way (a drive for /): only the end is sure.
    EXPECT_TRUE(result.out.starts_with("FILE ")) << result.out;
    EXPECT_TRUE(result.out.ends_with("\\ini\\command.ini" + tail)) << result.out;
#else
    EXPECT_EQ(result.out,
              "FILE " + (fs::canonical(dir.path()) / "ini/command.ini").string() + tail);
#endif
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

// A console shows the text as the checker hands it over, so a console of its
// own, set to a code page without Japanese, is read back after the run.
TEST(HollowmereIniTest, ConsoleShowsJapaneseWhateverItsCodePage) {
    test::TempDir dir;
    const auto path = dir / "command.ini";
    test::WriteBytes(path,
                     "\xEF\xBB\xBF[\xE5\x85\xB1\xE6\x9C\x89]\r\n/srv=\xE5\x85\xB1\xE6\x9C\x89_"
                     "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80\r\n");

    const HANDLE savedOut = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE savedErr = ::GetStdHandle(STD_ERROR_HANDLE);
    const HANDLE savedIn = ::GetStdHandle(STD_INPUT_HANDLE);
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole());
    ::SetConsoleOutputCP(437);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE screen = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                                      CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = screen;
    si.hStdError = screen;
    si.hStdInput = nullptr;
    std::wstring commandLine =
        L"\"" + fs::path(Tool()).wstring() + L"\" \"" + path.wstring() + L"\"";
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 nullptr, &si, &pi));
    ::WaitForSingleObject(pi.hProcess, 60000);
    DWORD exitCode = 1;
    ::GetExitCodeProcess(pi.hProcess, &exitCode);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);

    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(screen, &info));
    std::u16string lines;
    std::vector<wchar_t> row(static_cast<size_t>(info.dwSize.X));
    for (SHORT y = 0; y < 5; ++y) {
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(row.size()), {0, y},
                                      &read);
        std::u16string line(reinterpret_cast<const char16_t*>(row.data()), read);
        line.erase(line.find_last_not_of(u' ') + 1);
        lines += line + u'\n';
    }
    ::CloseHandle(screen);
    ::FreeConsole();
    ::SetStdHandle(STD_OUTPUT_HANDLE, savedOut);
    ::SetStdHandle(STD_ERROR_HANDLE, savedErr);
    ::SetStdHandle(STD_INPUT_HANDLE, savedIn);

    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(lines,
              u"S 共有\n  K /srv = 共有_フォルダ\nCATALOGUE\nG 共有\n"
              u"  E 共有_フォルダ - /srv | /srv\n");
}

#endif

#ifndef _WIN32
// The checker installed as the package lays it out (ini/ a link to the
// system's folder, the themed icon in the prefix) and as a portable copy, run
// without an argument in the user's environment.
class InstalledCheckerTest : public testing::Test {
  protected:
    InstalledCheckerTest() : root_(fs::canonical(dir_.path())) {
        const fs::path libexec = root_ / "usr/libexec/hollowmere";
        fs::create_directories(libexec);
        fs::copy_file(Tool(), libexec / "hollowmere-ini");
        test::WriteBytes(root_ / "usr/share/icons/hicolor/scalable/apps/hollowmere.svg", "<svg/>");
        test::WriteBytes(root_ / "etc/hollowmere/command.ini", "[System]\n/srv=Shared\n");
        fs::create_directory_symlink(root_ / "etc/hollowmere", libexec / "ini");
        fs::create_directories(root_ / "portable/ini");
        fs::copy_file(Tool(), root_ / "portable/hollowmere-ini");
        test::WriteBytes(root_ / "portable/ini/command.ini", "[Portable]\n/opt=Copy\n");
        test::WriteBytes(root_ / "home/.config/hollowmere/command.ini", "[Own]\n/home=Mine\n");
        fs::create_directories(root_ / "nothing");
    }

    std::string Path(const char* relative) const { return (root_ / relative).string(); }

    test::TempDir dir_;
    const fs::path root_;
};

TEST_F(InstalledCheckerTest, SaysWhichFileItReadsAndWhy) {
    const std::string installed = Path("usr/libexec/hollowmere/hollowmere-ini");
    const std::string own = Path("home/.config/hollowmere/command.ini");
    const std::string system = "FILE " + Path("usr/libexec/hollowmere/ini/command.ini") + " -> " +
                               Path("etc/hollowmere/command.ini") + "\n";
    const std::string ownDump =
        "S Own\n  K /home = Mine\nCATALOGUE\nG Own\n  E Mine - /home | /home\n";
    const std::string systemDump =
        "S System\n  K /srv = Shared\nCATALOGUE\nG System\n  E Shared - /srv | /srv\n";
    const struct {
        const char* name;
        std::string tool;
        std::vector<std::string> env;
        std::string out;
    } cases[] = {
        {"OwnFileUnderXdgConfigHome",
         installed,
         {"XDG_CONFIG_HOME=" + Path("home/.config"), "HOME=" + Path("nothing")},
         "FILE " + own + "\n  your own catalogue, read in place of the installed one\n" + ownDump},
        {"OwnFileUnderHome",
         installed,
         {"XDG_CONFIG_HOME=", "HOME=" + Path("home")},
         "FILE " + own + "\n  your own catalogue, read in place of the installed one\n" + ownDump},
        {"RelativeXdgConfigHomeIgnored",
         installed,
         {"XDG_CONFIG_HOME=nothing", "HOME=" + Path("home")},
         "FILE " + own + "\n  your own catalogue, read in place of the installed one\n" + ownDump},
        {"NoOwnFile",
         installed,
         {"XDG_CONFIG_HOME=" + Path("nothing"), "HOME=" + Path("home")},
         system + "  the installed catalogue: there is no " + Path("nothing") +
             "/hollowmere/command.ini of your own\n" + systemDump},
        {"PortableCopy",
         Path("portable/hollowmere-ini"),
         {"XDG_CONFIG_HOME=" + Path("home/.config")},
         "FILE " + Path("portable/ini/command.ini") + "\n  beside the program\n" +
             "S Portable\n  K /opt = Copy\nCATALOGUE\nG Portable\n  E Copy - /opt | /opt\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProcessOptions options = kUtf8Locale;
        options.env.insert(options.env.end(), c.env.begin(), c.env.end());
        const auto result = RunProcess({c.tool}, options);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, c.out);
    }
}

TEST_F(InstalledCheckerTest, UnreadableOwnFileIsAnError) {
    const std::string own = Path("home/.config/hollowmere/command.ini");
    fs::permissions(own, fs::perms::none);
    test::ProcessOptions options = kUtf8Locale;
    options.dropRoot = true;
    options.env.push_back("HOME=" + Path("home"));
    const auto result = RunProcess({Path("usr/libexec/hollowmere/hollowmere-ini")}, options);
    ASSERT_LT(result.exitCode, 126) << result.err;
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out,
              "FILE " + own + "\n  your own catalogue, read in place of the installed one\n");
    EXPECT_EQ(result.err, "ファイル " + own + " は開けません。 Permission denied \n");
}
#endif

TEST(HollowmereIniTest, UsageErrors) {
    const auto result = RunProcess({Tool(), "a", "b"}, kUtf8Locale);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("usage: hollowmere-ini [FILE]"), std::string::npos);
}

}  // namespace
}  // namespace hm
