// The tray icon's hint, on the null peers.
#include <gtest/gtest.h>

#include <string>

#include "ui/application.h"
#include "ui/null/null_peers.h"
#include "ui/trayicon.h"

namespace {

using namespace hm::ui;
namespace null = hm::ui::null;

TEST(TrayIcon, TooltipIsTheTitleCutTo127Characters) {
    const std::u16string saved = Application->Title();
    Application->SetTitle(std::u16string(200, u'x'));
    TTrayIcon icon(nullptr);
    EXPECT_EQ(null::HintOf(icon).size(), 127u);
    Application->SetTitle(saved);
    TTrayIcon titled(nullptr);
    EXPECT_EQ(null::HintOf(titled), saved);
    titled.SetHint(u"own");
    EXPECT_EQ(null::HintOf(titled), u"own");
}

}  // namespace
