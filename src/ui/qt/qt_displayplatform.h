// Which of Qt's display platforms the program asks for, from the session's
// environment. Plain C++ so that the rule can be read and tested alone.
#pragma once

#include <string>

namespace hm::ui::qt {

struct SessionEnvironment {
    std::string qpaPlatform;     // QT_QPA_PLATFORM: the user's own choice
    std::string sessionType;     // XDG_SESSION_TYPE
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string x11Display;      // DISPLAY: the session's X server (XWayland)
    std::string currentDesktop;  // XDG_CURRENT_DESKTOP, ':'-separated
};

SessionEnvironment CurrentSessionEnvironment();

// The platform list for Qt's -platform option, or "" to leave Qt's own
// choice. On Wayland sessions of desktops whose compositor minimises
// windows (title-bar button, taskbar, shortcut), the window is put on the
// session's X server: xdg-shell never tells a client it was minimised, an
// X11 window is told, and only a window that knows can hide to the tray.
// Wayland stays second in the list, for a session whose X server fails.
std::string DisplayPlatformFor(const SessionEnvironment& environment);

}  // namespace hm::ui::qt
