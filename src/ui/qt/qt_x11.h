// What the X11 window manager says of the program's windows, read from the
// properties it keeps (EWMH, ICCCM). Off X11 nothing is said.
#pragma once

#include <QWindow>
#include <optional>

namespace hm::ui::qt {

// The window that the window manager reports active (_NET_ACTIVE_WINDOW on
// the root window; 0 for none), or nothing without such a window manager or
// off X11.
std::optional<WId> ReportedActiveWindow();

// Whether the window manager has the window iconified (WM_STATE), or
// nothing off X11 or while no window manager runs (no owner of the screen's
// WM_Sn selection).
std::optional<bool> ReportedIconic(WId window);

// Makes the start state that the window asks the window manager for
// (WM_HINTS) normal rather than minimised; nothing off X11.
void SetNormalStartState(WId window);

}  // namespace hm::ui::qt
