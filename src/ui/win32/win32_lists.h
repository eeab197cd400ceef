// The windows behind the list view, the pop-up menus and the tray icon, for
// the window procedures that route to them and for tests.
#pragma once

#include "ui/win32/win32util.h"

namespace hm::ui {
class TListView;
class TMenuItem;
class TPopupMenu;
class TTrayIcon;
}  // namespace hm::ui

namespace hm::ui::win32 {

// The SysListView32 control; nullptr until the list is placed on a form.
HWND ListViewWindowOf(TListView& view);

// The menu's top level with every level's entries, access keys included, as
// they would show if the menu opened now.
HMENU MenuOf(TPopupMenu& menu);
// The command id that WM_COMMAND carries when the item is chosen; 0 for the
// top level of a menu.
UINT MenuCommandIdOf(TMenuItem& item);
// Runs the Click of the item that a menu's WM_COMMAND names. False when no
// item has that id (or it has children, and so opens a submenu instead).
bool DispatchMenuCommand(UINT id);
// Opens the menu with its top-left corner at the screen point, owned by the
// window that then receives its WM_COMMAND; returns when the menu closes.
void TrackMenu(TPopupMenu& menu, HWND owner, POINT at);

// The tray icon's hidden window, which receives the shell's notifications,
// "TaskbarCreated", the end of the session and the menu's commands.
HWND TrayWindowOf(TTrayIcon& icon);
// The icon handed to the shell.
HICON TrayIconImageOf(TTrayIcon& icon);
// The message that the shell sends to the tray window for mouse actions
// over the icon (lParam: the mouse message).
UINT TrayCallbackMessage();

}  // namespace hm::ui::win32
