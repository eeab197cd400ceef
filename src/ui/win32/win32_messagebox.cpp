// The message box: the system's, owned by the application window.
#include <vector>

#include "ui/messagebox.h"
#include "ui/platform.h"
#include "ui/win32/win32_application.h"

namespace hm::ui::win32 {

namespace {

BOOL CALLBACK CollectEnabledWindow(HWND hwnd, LPARAM lParam) {
    if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd))
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
    return TRUE;
}

}  // namespace

}  // namespace hm::ui::win32

namespace hm::ui::platform {

void ShowMessageBox(const MessageBoxRequest& request) {
    HWND owner = win32::ToHwnd(request.owner);
    if (!owner)
        owner = win32::ApplicationWindow();
    UINT flags = MB_OK;
    switch (request.icon) {
        case TMsgDlgIcon::Error:
            flags |= MB_ICONERROR;
            break;
        case TMsgDlgIcon::Warning:
            flags |= MB_ICONWARNING;
            break;
        case TMsgDlgIcon::Information:
            flags |= MB_ICONINFORMATION;
            break;
        case TMsgDlgIcon::None:
            break;
    }
    // The box disables its owner only; the program's other windows take no
    // input either until it is dismissed.
    std::vector<HWND> disabled;
    EnumThreadWindows(GetCurrentThreadId(), win32::CollectEnabledWindow,
                      reinterpret_cast<LPARAM>(&disabled));
    for (HWND hwnd : disabled) {
        if (hwnd != owner)
            EnableWindow(hwnd, FALSE);
    }
    MessageBoxW(owner, win32::W(request.text).c_str(), win32::W(request.caption).c_str(), flags);
    for (HWND hwnd : disabled) {
        if (hwnd != owner && IsWindow(hwnd))
            EnableWindow(hwnd, TRUE);
    }
}

}  // namespace hm::ui::platform
