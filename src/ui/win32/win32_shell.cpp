// The hand-over to the shell (ShellExecuteW) and the message box.
#include "ui/win32/win32_shell.h"
#include "core/seam.h"
#include "ui/messagebox.h"
#include "ui/platform.h"
#include "ui/shell.h"
#include "ui/win32/win32_application.h"
// After windows.h; its ShellExecute macro would rename the layer's function.
#include <shellapi.h>
#undef ShellExecute

#include <vector>

namespace hm::ui::win32 {

namespace {

const wchar_t* Ptr(const std::optional<std::wstring>& s) {
    return s ? s->c_str() : nullptr;
}

void CallShell(const ShellExecuteCall& call) {
    // The shell may hand the request to COM objects of its extensions.
    EnsureComApartment();
    // The answer is not looked at: the shell reports its own failures.
    ShellExecuteW(call.window, call.operation.c_str(), call.file.c_str(), Ptr(call.parameters),
                  Ptr(call.directory), call.showCommand);
}

Seam<void(const ShellExecuteCall&)> shellExecuteW(&CallShell);

BOOL CALLBACK CollectEnabledWindow(HWND hwnd, LPARAM lParam) {
    if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd))
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
    return TRUE;
}

}  // namespace

void SetShellExecuteWHook(std::function<void(const ShellExecuteCall&)> hook) {
    shellExecuteW.Replace(std::move(hook));
}

}  // namespace hm::ui::win32

namespace hm::ui::platform {

void ShellExecute(const ShellRequest& request) {
    win32::ShellExecuteCall call;
    call.window = win32::ToHwnd(request.parent);
    call.file = win32::W(request.file);
    call.showCommand = SW_SHOWNORMAL;
    if (request.verb == ShellVerb::Explore) {
        // A command from the catalogue: no parameters, no folder.
        call.operation = L"explore";
    } else {
        // The About box's link: empty parameters and folder, not null ones.
        call.operation = L"open";
        call.parameters = std::wstring();
        call.directory = std::wstring();
    }
    win32::shellExecuteW(call);
}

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
