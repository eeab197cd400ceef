#include "core/commandfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "core/exceptions.h"
#include "core/messages.h"
#include "core/os.h"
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
        {Long(259), Outcome::Path, u"C:\\" + std::u16string(250, u'd') + u"\\ini\\command.ini"},
        {Long(260), Outcome::TooLong},
        {Long(300, u"\\\\?\\C:\\"), Outcome::Path,
         u"\\\\?\\C:\\" + std::u16string(287, u'd') + u"\\ini\\command.ini"},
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

// Copies of a program that prints the path it looks at, run from folders of
// the test's choosing: the file is in ini/ beside the program itself, not
// beside a link to it.
TEST(CommandFilePathTest, IsBesideTheRunningExecutable) {
    namespace fs = std::filesystem;
    const test::TempDir temp;
#ifdef _WIN32
    const fs::path dir = temp.path();
    const fs::path probe = fs::path(os::ExecutablePath()).parent_path() / "commandfile_probe.exe";
    const std::u16string root = dir.u16string();
#else
    // The system names the program by its real path.
    const fs::path dir = fs::canonical(temp.path());
    const fs::path probe =
        fs::path(PathToNative(os::ExecutablePath())).parent_path() / "commandfile_probe";
    const std::u16string root = PathFromNative(dir.string());
#endif
    const struct {
        const char16_t* copy;      // where the program is put
        const char16_t* link;      // run through this link to it, if any
        const char16_t* expected;  // after the temporary folder
    } cases[] = {
#ifdef _WIN32
        {u"bin\\probe.exe", nullptr, u"\\bin\\ini\\command.ini"},
        {u"a b\\フォルダ\\probe.exe", nullptr, u"\\a b\\フォルダ\\ini\\command.ini"},
#else
        {u"bin/probe", nullptr, u"/bin/ini/command.ini"},
        {u"a b/フォルダ/probe", nullptr, u"/a b/フォルダ/ini/command.ini"},
        {u"real/probe", u"linked/probe", u"/real/ini/command.ini"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.copy));
        const fs::path copy = dir / fs::path(std::u16string(c.copy));
        fs::create_directories(copy.parent_path());
        fs::copy_file(probe, copy);
        fs::path run = copy;
        if (c.link) {
            run = dir / fs::path(std::u16string(c.link));
            fs::create_directories(run.parent_path());
            fs::create_symlink(copy, run);
        }
        const test::ProcessResult result = test::RunProcess({ToUtf8(run.u16string())});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, ToUtf8(root + c.expected));
    }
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
