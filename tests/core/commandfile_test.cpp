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
#include "testsupport.h"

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

#ifndef _WIN32
// The lookup on real folders: an installed prefix (its themed icon in
// share/icons), a portable folder, and the user's configuration folders.
TEST(LocateCommandFileTest, InstalledProgramReadsTheUsersOwnFileFirst) {
    namespace fs = std::filesystem;
    const test::TempDir dir;
    const fs::path prefix = dir / "usr";
    test::WriteBytes(prefix / "share/icons/hicolor/scalable/apps/hollowmere.svg", "<svg/>");
    const auto u16 = [](const fs::path& p) { return PathFromNative(p.string()); };
    const std::u16string installed = u16(prefix / "libexec/hollowmere/hollowmere");
    const std::u16string besideInstalled = u16(prefix / "libexec/hollowmere/ini/command.ini");
    const std::u16string portable = u16(dir / "portable/hollowmere");
    const std::u16string xdg = u16(dir / "xdg");
    const std::u16string home = u16(dir / "home");
    const std::u16string xdgFile = xdg + u"/hollowmere/command.ini";
    const std::u16string homeFile = home + u"/.config/hollowmere/command.ini";

    enum class Kind { None, File, Unreadable, Folder, DanglingLink };
    using Source = CommandFileSource;
    const struct {
        const char* name;
        const std::u16string& exe;
        std::optional<std::u16string> xdgConfigHome, home;
        Kind inXdg, inHome;
        std::u16string path;
        Source source;
        std::u16string userFile;
    } cases[] = {
        {"XdgFileWins", installed, xdg, home, Kind::File, Kind::File, xdgFile, Source::UserFile,
         xdgFile},
        {"XdgSetWithoutFileLooksNoFurther", installed, xdg, home, Kind::None, Kind::File,
         besideInstalled, Source::BesideInstalledProgram, xdgFile},
        {"XdgTrailingSlash", installed, xdg + u"/", home, Kind::File, Kind::None, xdgFile,
         Source::UserFile, xdgFile},
        {"XdgUnsetHomeFile", installed, std::nullopt, home, Kind::File, Kind::File, homeFile,
         Source::UserFile, homeFile},
        {"XdgEmptyIsUnset", installed, u"", home, Kind::File, Kind::File, homeFile,
         Source::UserFile, homeFile},
        {"XdgRelativeIsIgnored", installed, u"xdg", home, Kind::File, Kind::File, homeFile,
         Source::UserFile, homeFile},
        {"NoUserFile", installed, std::nullopt, home, Kind::None, Kind::None, besideInstalled,
         Source::BesideInstalledProgram, homeFile},
        {"UnreadableUserFileIsChosen", installed, std::nullopt, home, Kind::None, Kind::Unreadable,
         homeFile, Source::UserFile, homeFile},
        {"FolderIsNoFile", installed, std::nullopt, home, Kind::None, Kind::Folder, besideInstalled,
         Source::BesideInstalledProgram, homeFile},
        {"DanglingLinkIsNoFile", installed, std::nullopt, home, Kind::None, Kind::DanglingLink,
         besideInstalled, Source::BesideInstalledProgram, homeFile},
        {"NoHome", installed, std::nullopt, std::nullopt, Kind::File, Kind::File, besideInstalled,
         Source::BesideInstalledProgram, u""},
        {"RelativeHome", installed, std::nullopt, u"home", Kind::File, Kind::File, besideInstalled,
         Source::BesideInstalledProgram, u""},
        {"PortableReadsOnlyTheFileBesideIt", portable, xdg, home, Kind::File, Kind::File,
         u16(dir / "portable/ini/command.ini"), Source::BesideProgram, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [where, kind] :
             {std::pair{xdgFile, c.inXdg}, std::pair{homeFile, c.inHome}}) {
            const fs::path file = PathToNative(where);
            fs::remove_all(file.parent_path());
            fs::create_directories(file.parent_path());
            if (kind == Kind::File || kind == Kind::Unreadable)
                test::WriteBytes(file, "[a]\n");
            if (kind == Kind::Unreadable)
                fs::permissions(file, fs::perms::none);
            if (kind == Kind::Folder)
                fs::create_directory(file);
            if (kind == Kind::DanglingLink)
                fs::create_symlink(dir / "nothing.ini", file);
        }
        const CommandFileLocation found = LocateCommandFile(c.exe, {c.xdgConfigHome, c.home});
        EXPECT_EQ(ToUtf8(found.path), ToUtf8(c.path));
        EXPECT_EQ(found.source, c.source);
        EXPECT_EQ(ToUtf8(found.userFile), ToUtf8(c.userFile));
    }
}

TEST(LocateCommandFileTest, InstalledPrefixHasTheThemedIcon) {
    namespace fs = std::filesystem;
    const test::TempDir dir;
    const auto exe = [&](const char* prefix) {
        return PathFromNative((dir / prefix / "libexec/hollowmere/hollowmere").string());
    };
    test::WriteBytes(dir / "svg/share/icons/hicolor/scalable/apps/hollowmere.svg", "<svg/>");
    test::WriteBytes(dir / "png/share/icons/hicolor/48x48/apps/hollowmere.png", "png");
    fs::create_directories(dir / "other/share/icons/hicolor/48x48/apps");
    EXPECT_EQ(InstalledPrefix(exe("svg")), PathFromNative((dir / "svg").string()));
    EXPECT_EQ(InstalledPrefix(exe("png")), PathFromNative((dir / "png").string()));
    EXPECT_EQ(InstalledPrefix(exe("other")), u"");
    EXPECT_EQ(InstalledPrefix(u"hollowmere"), u"");
}
#endif

}  // namespace
}  // namespace hm
