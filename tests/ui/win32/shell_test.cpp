// The shell hand-over: the six arguments that reach ShellExecuteW, and the
// real ShellExecuteW.
#include <gtest/gtest.h>

#include <string>

#include "ui/application.h"
#include "ui/shell.h"
#include "ui/win32/win32_application.h"
#include "ui/win32/win32_shell.h"
#include "win32test.h"

using hm::ui::Application;
namespace w = hm::test::win32;
namespace win32 = hm::ui::win32;

namespace {

HWND AppWindow() {
    return win32::ApplicationWindow();
}

class Shell : public ::testing::Test {
  protected:
    void SetUp() override {
        win32::SetShellExecuteWHook(
            [this](const win32::ShellExecuteCall& call) { calls_.push_back(call); });
    }
    void TearDown() override { win32::SetShellExecuteWHook(nullptr); }
    std::vector<win32::ShellExecuteCall> calls_;
};

struct ShellCase {
    const char* name;
    hm::ui::ShellVerb verb;
    std::u16string file;
    const wchar_t* operation;
    bool emptyStrings;  // parameters and directory "" rather than null
};

class ShellArguments : public Shell, public ::testing::WithParamInterface<ShellCase> {};

TEST_P(ShellArguments, ReachShellExecuteWUnchanged) {
    const ShellCase& c = GetParam();
    hm::ui::ShellExecute({Application->Handle(), c.verb, c.file});
    ASSERT_EQ(calls_.size(), 1U);
    const win32::ShellExecuteCall& call = calls_[0];
    EXPECT_EQ(call.window, AppWindow());
    EXPECT_EQ(call.operation, c.operation);
    EXPECT_EQ(call.file, win32::W(c.file));
    if (c.emptyStrings) {
        EXPECT_EQ(call.parameters, std::wstring());
        EXPECT_EQ(call.directory, std::wstring());
    } else {
        EXPECT_FALSE(call.parameters.has_value());
        EXPECT_FALSE(call.directory.has_value());
    }
    EXPECT_EQ(call.showCommand, SW_SHOWNORMAL);
}

INSTANTIATE_TEST_SUITE_P(
    VerbsAndTexts, ShellArguments,
    ::testing::Values(ShellCase{"ExploreFolder", hm::ui::ShellVerb::Explore, u"C:\\Program Files\\",
                                L"explore", false},
                      ShellCase{"ExploreOddText", hm::ui::ShellVerb::Explore,
                                u" %TEMP% \"日本語\" ", L"explore", false},
                      ShellCase{"ExploreEmpty", hm::ui::ShellVerb::Explore, u"", L"explore", false},
                      ShellCase{"ShellNamedFolder", hm::ui::ShellVerb::Explore,
                                u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", L"explore", false},
                      ShellCase{"OpenAddress", hm::ui::ShellVerb::Open,
                                u"http://hollowmere.example.org/", L"open", true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ShellProduction, AFailingRequestReturnsAndReportsNothingOfOurs) {
    // Whatever the shell shows about it, it shows itself; the call returns.
    w::BoxCloser closer;
    hm::ui::ShellExecute({Application->Handle(), hm::ui::ShellVerb::Open,
                          u"C:\\hollowmere-test\\no such file.hm-none"});
    w::Pump();
    for (const auto& box : closer.seen)
        EXPECT_NE(box.caption, L"Hollowmere");
}

}  // namespace
