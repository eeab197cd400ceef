// The hand-over to the shell (ShellExecuteW).
#include "ui/win32/win32_shell.h"

#include "core/seam.h"
#include "ui/platform.h"
#include "ui/shell.h"
// After windows.h; its ShellExecute macro would rename the layer's function.
#include <shellapi.h>
#undef ShellExecute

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

}  // namespace hm::ui::platform
