// What the Win32 peers share. Only this folder and its tests see Windows
// types.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "ui/application.h"
#include "ui/component.h"

namespace hm::ui::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 strings pass to Windows as they are");

// A null-terminated copy for the API.
inline std::wstring W(std::u16string_view s) {
    return std::wstring(reinterpret_cast<const wchar_t*>(s.data()), s.size());
}
inline std::u16string U(const wchar_t* s, size_t n) {
    return std::u16string(reinterpret_cast<const char16_t*>(s), n);
}
inline std::u16string U(const std::wstring& s) {
    return U(s.data(), s.size());
}

inline HWND ToHwnd(TWindowHandle handle) {
    return reinterpret_cast<HWND>(handle);
}
inline TWindowHandle FromHwnd(HWND hwnd) {
    return reinterpret_cast<TWindowHandle>(hwnd);
}

// The module whose resources and window classes the program uses.
HINSTANCE Instance();

// A child window's peer, found from its window: the parent form hands it the
// notifications and commands that Windows sends to the parent, and tells it
// when the client area changes size.
class ChildPeer {
  public:
    virtual ~ChildPeer() = default;
    virtual LRESULT Notify(NMHDR* header) {
        (void)header;
        return 0;
    }
    virtual void Command(WORD code) { (void)code; }
    virtual void ParentResized(int clientWidth, int clientHeight) {
        (void)clientWidth;
        (void)clientHeight;
    }
};
void AttachChildPeer(HWND child, ChildPeer* peer);
ChildPeer* ChildPeerOf(HWND child);

// Pixels at the screen's dpi for a size given at 96 dpi.
int ScaleForDpi(int pixels96);
int ScreenDpi();

}  // namespace hm::ui::win32

// ---- The application window, the shell and the message box ----

#include <functional>
#include <optional>

namespace hm::ui::win32 {

// The application object's hidden, zero-size window: it carries the taskbar
// button and owns every form. Null while there is no application object.
HWND ApplicationWindow();

// The executable's icon group MAINICON at a size in pixels, or the system's
// application icon when the program carries none. Shared; not to be freed.
HICON ApplicationIcon(int size);
// Gives a window the program's icons for its caption and taskbar button.
void SetApplicationIcons(HWND hwnd);

// One call of ShellExecuteW, argument for argument; a null pointer is an
// empty optional.
struct ShellExecuteCall {
    HWND window = nullptr;
    std::wstring operation;
    std::wstring file;
    std::optional<std::wstring> parameters;
    std::optional<std::wstring> directory;
    int showCommand = 0;
};
// Replaces ShellExecuteW itself for tests (the layer's requests still take
// the real road up to the call); an empty function puts it back.
void SetShellExecuteWHook(std::function<void(const ShellExecuteCall&)> hook);

// Replaces GetStartupInfoW's show state for tests: the function returns the
// wShowWindow value, or -1 for a start-up without STARTF_USESHOWWINDOW. An
// empty function puts the process's own back.
void SetStartupShowHook(std::function<int()> hook);

// Makes sure the calling thread is in a single-threaded COM apartment before
// the shell or the image decoder is asked (a test may run them without the
// application object); EndComApartment leaves what this entered.
void EnsureComApartment();
void EndComApartment();

}  // namespace hm::ui::win32
