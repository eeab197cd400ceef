#include "ui/qt/qt_displayplatform.h"

#include <gtest/gtest.h>

namespace hm::ui::qt {
namespace {

struct Case {
    const char* what;
    SessionEnvironment environment;
    const char* platform;
};

// Fields: QT_QPA_PLATFORM, XDG_SESSION_TYPE, WAYLAND_DISPLAY, DISPLAY,
// XDG_CURRENT_DESKTOP.
const Case kCases[] = {
    {"Plasma on Wayland with XWayland", {"", "wayland", "wayland-0", ":0", "KDE"}, "xcb;wayland"},
    {"GNOME on Wayland", {"", "wayland", "wayland-0", ":0", "GNOME"}, "xcb;wayland"},
    {"Ubuntu's GNOME, named second",
     {"", "wayland", "wayland-0", ":0", "ubuntu:GNOME"},
     "xcb;wayland"},
    {"desktop names are matched without case",
     {"", "wayland", "wayland-0", ":1", "gnome"},
     "xcb;wayland"},
    {"a socket without a session type", {"", "", "wayland-1", ":0", "KDE"}, "xcb;wayland"},
    {"the user's platform is kept", {"wayland", "wayland", "wayland-0", ":0", "KDE"}, ""},
    {"the user's X11 choice is kept as well", {"xcb", "wayland", "wayland-0", ":0", "KDE"}, ""},
    {"no X server offered", {"", "wayland", "wayland-0", "", "KDE"}, ""},
    {"sway minimises nothing", {"", "wayland", "wayland-1", ":0", "sway"}, ""},
    {"no desktop named", {"", "wayland", "wayland-0", ":0", ""}, ""},
    {"a name that only contains a known one", {"", "wayland", "wayland-0", ":0", "NOTKDE"}, ""},
    {"an X11 session is Qt's own choice", {"", "x11", "", ":0", "KDE"}, ""},
    {"a console", {"", "tty", "", "", ""}, ""},
};

TEST(DisplayPlatform, ChoiceTable) {
    for (const Case& c : kCases) {
        EXPECT_EQ(DisplayPlatformFor(c.environment), c.platform) << c.what;
    }
}

}  // namespace
}  // namespace hm::ui::qt
