// Placeholder menu and tray icon peers.
#include "ui/extctrls.h"
#include "ui/menus.h"
#include "ui/platform.h"
#include "ui/win32/win32util.h"

namespace hm::ui::win32 {

namespace {

class Win32MenuItemPeer : public platform::MenuItemPeer {
  public:
    void SetCaption(std::u16string_view) override {}
    void SetEnabled(bool) override {}
    void InsertChild(int, MenuItemPeer&) override {}
    void RemoveChild(MenuItemPeer&) override {}
};

class Win32PopupMenuPeer : public platform::PopupMenuPeer {
  public:
    platform::MenuItemPeer& Root() override { return root_; }
    void Popup(int, int) override {}

  private:
    Win32MenuItemPeer root_;
};

class Win32TrayIconPeer : public platform::TrayIconPeer {
  public:
    void SetHint(std::u16string_view) override {}
    void SetPopupMenu(TPopupMenu*) override {}
    void SetVisible(bool) override {}
    bool Shown() override { return false; }
};

}  // namespace

}  // namespace hm::ui::win32

namespace hm::ui::platform {

std::unique_ptr<MenuItemPeer> CreateMenuItemPeer(TMenuItem&) {
    return std::make_unique<win32::Win32MenuItemPeer>();
}
std::unique_ptr<PopupMenuPeer> CreatePopupMenuPeer(TPopupMenu&) {
    return std::make_unique<win32::Win32PopupMenuPeer>();
}
std::unique_ptr<TrayIconPeer> CreateTrayIconPeer(TTrayIcon&) {
    return std::make_unique<win32::Win32TrayIconPeer>();
}

}  // namespace hm::ui::platform
