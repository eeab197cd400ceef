// The error box: the real MessageBoxW, owned by the application window, and
// the seam that tests read instead.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "ui/application.h"
#include "ui/form.h"
#include "ui/messagebox.h"
#include "ui/win32/win32_api.h"
#include "ui/win32/win32_application.h"
#include "win32test.h"

using hm::ui::Application;
namespace w = hm::test::win32;
namespace win32 = hm::ui::win32;

namespace {

HWND AppWindow() {
    return win32::ApplicationWindow();
}

TEST(ErrorBox, TheErrorBoxIsTheRealMessageBoxOwnedByTheApplicationWindow) {
    hm::ui::TForm* form = hm::ui::CreateForm<hm::ui::TForm>(Application);
    form->Show();
    HWND formWindow = win32::ToHwnd(form->Handle());
    {
        w::BoxCloser closer({formWindow});
        Application->ShowException(std::runtime_error("Kaboom"));
        ASSERT_EQ(closer.seen.size(), 1U);
        EXPECT_EQ(closer.seen[0].caption, L"Hollowmere");
        EXPECT_EQ(closer.seen[0].text, L"Kaboom.");
        EXPECT_EQ(closer.seen[0].owner, AppWindow());
        EXPECT_EQ(closer.seen[0].icon, LoadIconW(nullptr, IDI_HAND));
        EXPECT_TRUE(closer.seen[0].othersDisabled);
    }
    EXPECT_TRUE(IsWindowEnabled(formWindow)) << "enabled again once dismissed";
    delete form;
}

TEST(ErrorBox, TheSeamGetsWhatTheBoxWouldShow) {
    std::vector<hm::ui::MessageBoxRequest> seen;
    hm::ui::SetMessageBoxHook([&](const hm::ui::MessageBoxRequest& r) { seen.push_back(r); });
    Application->ShowException(std::runtime_error("終わり。"));
    hm::ui::SetMessageBoxHook(nullptr);
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0].text, u"終わり。.");
    EXPECT_EQ(seen[0].caption, u"Hollowmere");
    EXPECT_EQ(seen[0].icon, hm::ui::TMsgDlgIcon::Error);
    EXPECT_EQ(win32::ToHwnd(seen[0].owner), AppWindow());
}

}  // namespace
