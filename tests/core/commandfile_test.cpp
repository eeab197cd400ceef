#include "core/commandfile.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <optional>

#include "core/exceptions.h"
#include "core/messages.h"
#include "core/ustring.h"

namespace hm {
namespace {

enum class Outcome { Path, TooLong, Invalid };

struct PathCase {
    std::u16string exe;
    Outcome outcome;
    std::u16string expected = u"";
};

Outcome Apply(std::u16string (*rule)(std::u16string_view), const std::u16string& exe,
              std::u16string& path) {
    try {
        path = rule(exe);
        return Outcome::Path;
    } catch (const EPathTooLongException& e) {
        EXPECT_EQ(e.Message(), kPathTooLongMessage);
        return Outcome::TooLong;
    } catch (const EArgumentException& e) {
        EXPECT_EQ(e.Message(), kInvalidFileNameMessage);
        return Outcome::Invalid;
    }
}

// An executable path of exactly `length` code units, ending in "\\a.exe".
std::u16string Long(size_t length, std::u16string prefix = u"C:\\") {
    return prefix + std::u16string(length - prefix.size() - 6, u'd') + u"\\a.exe";
}

TEST(CommandFilePathTest, WindowsRules) {
    const PathCase cases[] = {
        {u"C:\\Program Files\\Hollowmere\\hollowmere.exe", Outcome::Path,
         u"C:\\Program Files\\Hollowmere\\ini\\command.ini"},
        {u"C:\\hollowmere.exe", Outcome::Path, u"C:\\ini\\command.ini"},
        {u"\\\\server\\share\\hollowmere.exe", Outcome::Path,
         u"\\\\server\\share\\ini\\command.ini"},
        {u"C:/apps/hollowmere.exe", Outcome::Path, u"C:/apps\\ini\\command.ini"},
        {u"  C:\\x\\hollowmere.exe  ", Outcome::Path, u"C:\\x\\ini\\command.ini"},
        {u"C:\\フォルダ\\h.exe", Outcome::Path, u"C:\\フォルダ\\ini\\command.ini"},
        {Long(259), Outcome::Path, Long(259).substr(0, 254) + u"ini\\command.ini"},
        {Long(260), Outcome::TooLong},
        {Long(300, u"\\\\?\\C:\\"), Outcome::Path,
         Long(300, u"\\\\?\\C:\\").substr(0, 295) + u"ini\\command.ini"},
        {Long(300) + u"|", Outcome::TooLong},  // the length is checked first
        {u"", Outcome::Invalid},
        {u" \t ", Outcome::Invalid},
        {u"C:\\a\"b\\h.exe", Outcome::Invalid},
        {u"C:\\a<b\\h.exe", Outcome::Invalid},
        {u"C:\\a>b\\h.exe", Outcome::Invalid},
        {u"C:\\a|b\\h.exe", Outcome::Invalid},
        {u"C:\\a\tb\\h.exe", Outcome::Invalid},
        {std::u16string(u"C:\\a\0b\\h.exe", 12), Outcome::Invalid},
    };
    for (const auto& c : cases) {
        std::u16string path;
        EXPECT_EQ(Apply(&WindowsCommandFilePath, c.exe, path), c.outcome) << ToUtf8(c.exe);
        if (c.outcome == Outcome::Path) {
            EXPECT_EQ(path, c.expected) << ToUtf8(c.exe);
        }
    }
}

TEST(CommandFilePathTest, PosixRules) {
    const PathCase cases[] = {
        {u"/usr/bin/hollowmere", Outcome::Path, u"/usr/bin/ini/command.ini"},
        {u"/hollowmere", Outcome::Path, u"/ini/command.ini"},
        {u"/opt/フォルダ/hollowmere", Outcome::Path, u"/opt/フォルダ/ini/command.ini"},
        {u"/opt/a\\b/hollowmere", Outcome::Path, u"/opt/a\\b/ini/command.ini"},
        {u"/" + std::u16string(5000, u'x'), Outcome::TooLong},
        {u"", Outcome::Invalid},
        {std::u16string(u"/a\0b/h", 6), Outcome::Invalid},
    };
    for (const auto& c : cases) {
        std::u16string path;
        EXPECT_EQ(Apply(&PosixCommandFilePath, c.exe, path), c.outcome) << ToUtf8(c.exe);
        if (c.outcome == Outcome::Path) {
            EXPECT_EQ(path, c.expected) << ToUtf8(c.exe);
        }
    }
}

TEST(CommandFilePathTest, IsBesideTheRunningExecutable) {
#ifdef _WIN32
    wchar_t exe[MAX_PATH + 1];
    const DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH + 1);
    const std::u16string expected =
        std::filesystem::path(std::wstring(exe, n)).parent_path().u16string() +
        u"\\ini\\command.ini";
#else
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    const std::u16string expected =
        PathFromNative((exe.parent_path() / "ini/command.ini").string());
#endif
    EXPECT_EQ(CommandFilePath(), expected);
}

}  // namespace
}  // namespace hm
