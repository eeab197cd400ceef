// The main window as start-up makes it, from a command file fixture
// (tests/data: the reader's own under ini/, the catalogue's under
// catalogue/), and what its list and tray menu show for each fixture:
// the same on every platform. Each platform's test derives its fixture from
// MainFormFixture, reads its own widgets and compares them with the table.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/UnitMain.h"
#include "core/os.h"
#include "ui/application.h"
#include "uitest.h"

namespace hm::test {

class MainFormFixture : public ::testing::Test {
  protected:
    void TearDown() override {
        delete form_;
        std::filesystem::remove_all(IniDir());
    }

    // Puts the fixture (or nothing) where the program looks for its command
    // file, ini/ beside the test program, then makes the main window as
    // start-up does.
    void Start(std::optional<std::string> fixture) {
        std::filesystem::remove_all(IniDir());
        if (fixture) {
            std::filesystem::create_directories(IniDir());
            std::filesystem::copy_file(std::filesystem::path(HM_APP_TEST_DATA) / *fixture,
                                       CommandFile());
        }
        ui::Application->CreateForm(form_);
        ASSERT_EQ(ui::Application->MainForm(), form_);
    }

    // Puts these bytes (nullptr: no file; with folder false, no ini folder
    // either) where the program looks, makes the main window as start-up
    // does, and counts its reloads from then on in reloads_.
    void StartOn(const char* bytes, bool folder = true) {
        std::filesystem::remove_all(IniDir());
        if (folder)
            std::filesystem::create_directories(IniDir());
        if (bytes) {
            std::ofstream out(CommandFile(), std::ios::binary);
            out << bytes;
        }
        ui::Application->CreateForm(form_);
        auto load = form_->CommandFileWatch->OnChange;
        form_->CommandFileWatch->OnChange = [this, load](ui::TObject* sender) {
            ++reloads_;
            load(sender);
        };
    }

    static std::filesystem::path IniDir() {
        return std::filesystem::path(os::ExecutablePath()).parent_path() / "ini";
    }
    static std::filesystem::path CommandFile() { return IniDir() / "command.ini"; }

    app::TFormMain* form_ = nullptr;
    int reloads_ = 0;
};

struct CatalogueCase {
    const char* fixture;  // under tests/data; nullptr: no command file
    std::vector<Shown> list;
    std::vector<Shown> menu;
    std::vector<std::u16string> commands;  // CommandText of the list entries, in order
};

inline const std::vector<CatalogueCase>& CatalogueCases() {
    static const std::vector<CatalogueCase> cases = {
        {nullptr, {}, {}, {}},
        {"ini/empty.ini", {}, {}, {}},
        {"ini/bom-only.ini", {}, {}, {}},
        {"ini/work.ini",
         {{u"Work", {u"Tools folder - C:\\Tools"}}},
         {{u"Work", {u"Tools folder - C:\\Tools"}, true}},
         {u"C:\\Tools"}},
        {"catalogue/order.ini",
         {{u"Zeta", {u"Second - /z2", u"First - /z1"}}, {u"Alpha", {u"Only - /a"}}, {u"Mid", {}}},
         {{u"Zeta", {u"Second - /z2", u"First - /z1"}, true},
          {u"Alpha", {u"Only - /a"}, true},
          {u"Mid", {}, false}},
         {u"/z2", u"/z1", u"/a"}},
        {"catalogue/skipped.ini",
         {{u"Skips", {u"Kept - /kept"}}, {u"Nothing usable", {}}},
         {{u"Skips", {u"Kept - /kept"}, true}, {u"Nothing usable", {}, false}},
         {u"/kept"}},
        // Matching names answer from the first section, and the first key.
        {"catalogue/duplicates.ini",
         {{u"Same", {u"One - /one"}},
          {u"SAME", {u"One - /one"}},
          {u"Keys", {u"First - /k", u"First - /K"}}},
         {{u"Same", {u"One - /one"}, true},
          {u"SAME", {u"One - /one"}, true},
          {u"Keys", {u"First - /k", u"First - /K"}, true}},
         {u"/one", u"/one", u"/k", u"/K"}},
        // Captions are shown as written: no format, no split at " - ", and
        // an "&" is an "&".
        {"catalogue/markup.ini",
         {{u"Menu & More", {u"50% - half - /100%", u"x & y - /a&b", u"%d - /%s"}},
          {u"", {u"- - /dash"}}},
         {{u"Menu & More", {u"50% - half - /100%", u"x & y - /a&b", u"%d - /%s"}, true},
          {u"", {u"- - /dash"}, true}},
         {u"/100%", u"/a&b", u"/%s", u"/dash"}},
    };
    return cases;
}

// The test name of a case: its fixture's file name.
inline std::string CatalogueCaseName(const CatalogueCase& c) {
    std::string name = c.fixture ? std::filesystem::path(c.fixture).stem().string() : "none";
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

}  // namespace hm::test
