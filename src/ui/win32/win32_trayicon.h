// The tray icon's window and image, for tests.
#pragma once

#include "ui/win32/win32_api.h"

namespace hm::ui {
class TTrayIcon;
}  // namespace hm::ui

namespace hm::ui::win32 {

// The tray icon's hidden window, which receives the shell's notifications,
// "TaskbarCreated", the end of the session and the menu's commands.
HWND TrayWindowOf(TTrayIcon& icon);
// The icon handed to the shell.
HICON TrayIconImageOf(TTrayIcon& icon);
// The message that the shell sends to the tray window for mouse actions
// over the icon (lParam: the mouse message).
UINT TrayCallbackMessage();

}  // namespace hm::ui::win32
