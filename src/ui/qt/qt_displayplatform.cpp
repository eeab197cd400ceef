#include "ui/qt/qt_displayplatform.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace hm::ui::qt {

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool SameLetters(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Desktops with a taskbar or dock that minimises windows. Tiling
// compositors (sway and its kin) minimise nothing and keep Wayland, where
// they also front a window on request better than their X servers do.
constexpr std::array<std::string_view, 9> kMinimisingDesktops = {
    "KDE", "GNOME", "Unity", "Cinnamon", "MATE", "XFCE", "LXQt", "Budgie", "Pantheon",
};

bool MinimisingDesktop(std::string_view desktops) {
    while (!desktops.empty()) {
        const std::size_t end = desktops.find(':');
        const std::string_view name = desktops.substr(0, end);
        for (std::string_view known : kMinimisingDesktops) {
            if (SameLetters(name, known))
                return true;
        }
        if (end == std::string_view::npos)
            break;
        desktops.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

SessionEnvironment CurrentSessionEnvironment() {
    return {Variable("QT_QPA_PLATFORM"), Variable("XDG_SESSION_TYPE"), Variable("WAYLAND_DISPLAY"),
            Variable("DISPLAY"), Variable("XDG_CURRENT_DESKTOP")};
}

std::string DisplayPlatformFor(const SessionEnvironment& e) {
    if (!e.qpaPlatform.empty())
        return {};
    const bool wayland = e.sessionType == "wayland" || !e.waylandDisplay.empty();
    if (!wayland || e.x11Display.empty() || !MinimisingDesktop(e.currentDesktop))
        return {};
    return "xcb;wayland";
}

}  // namespace hm::ui::qt
