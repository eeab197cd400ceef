// Placeholder form and application peers: a plain top-level window and the
// message loop, enough for the other peers to be built and tried.
#include "ui/dialogs.h"
#include "ui/platform.h"
#include "ui/shellapi.h"
#include "ui/win32/win32util.h"

namespace hm::ui::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"HollowmereForm";

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (ChildPeer* peer = ChildPeerOf(header->hwndFrom))
                return peer->Notify(header);
            break;
        }
        case WM_COMMAND:
            if (ChildPeer* peer = ChildPeerOf(reinterpret_cast<HWND>(lParam)))
                peer->Command(HIWORD(wParam));
            return 0;
        case WM_SIZE: {
            const int width = LOWORD(lParam);
            const int height = HIWORD(lParam);
            for (HWND child = GetWindow(hwnd, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                if (ChildPeer* peer = ChildPeerOf(child))
                    peer->ParentResized(width, height);
            }
            return 0;
        }
        case WM_CLOSE:
            if (Application)
                Application->Terminate();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void RegisterFormClass() {
    static const bool registered = [] {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = FormProc;
        wc.hInstance = Instance();
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kFormClass;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
}

class Win32FormPeer : public platform::FormPeer {
  public:
    explicit Win32FormPeer(TForm&) {
        RegisterFormClass();
        hwnd_ = CreateWindowExW(0, kFormClass, L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 400, 300, nullptr, nullptr, Instance(), nullptr);
    }
    ~Win32FormPeer() override {
        if (hwnd_)
            DestroyWindow(hwnd_);
    }
    void SetCaption(std::u16string_view caption) override {
        SetWindowTextW(hwnd_, W(caption).c_str());
    }
    void SetClientSize(int width, int height) override {
        RECT r = {0, 0, ScaleForDpi(width), ScaleForDpi(height)};
        AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE, 0);
        SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void SetFont(const TFont&) override {}
    void CenterOnScreen() override {}
    void SetVisible(bool visible) override { ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE); }
    bool Visible() override { return IsWindowVisible(hwnd_) != FALSE; }
    void BringToTop() override { SetForegroundWindow(hwnd_); }
    TWindowState WindowState() override {
        return IsIconic(hwnd_)   ? TWindowState::wsMinimized
               : IsZoomed(hwnd_) ? TWindowState::wsMaximized
                                 : TWindowState::wsNormal;
    }
    void SetWindowState(TWindowState) override {}
    void Minimize() override { ShowWindow(hwnd_, SW_MINIMIZE); }
    void Unminimize() override { ShowWindow(hwnd_, SW_RESTORE); }
    void AppendSystemMenu(unsigned, std::u16string_view) override {}
    TWindowHandle Handle() override { return FromHwnd(hwnd_); }
    void SetBorderStyle(TFormBorderStyle) override {}
    void CenterOnWorkArea() override {}
    void SetEnabled(bool enabled) override { EnableWindow(hwnd_, enabled); }
    bool Enabled() override { return IsWindowEnabled(hwnd_) != FALSE; }
    bool Active() override { return GetActiveWindow() == hwnd_; }
    void Activate() override { SetActiveWindow(hwnd_); }
    void RunModal() override {}
    void EndModal() override {}

  private:
    HWND hwnd_ = nullptr;
};

class Win32ApplicationPeer : public platform::ApplicationPeer {
  public:
    explicit Win32ApplicationPeer(TApplication&) {}
    void Exec() override {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    void Quit() override { PostQuitMessage(0); }
    void ProcessMessages() override {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    void BringToFront() override {}
    TWindowHandle Handle() override { return 0; }
    bool TrayAvailable() override { return true; }
};

}  // namespace

}  // namespace hm::ui::win32

namespace hm::ui::platform {

std::unique_ptr<ApplicationPeer> CreateApplicationPeer(TApplication& application) {
    return std::make_unique<win32::Win32ApplicationPeer>(application);
}

std::unique_ptr<FormPeer> CreateFormPeer(TForm& form) {
    return std::make_unique<win32::Win32FormPeer>(form);
}

void ShowMessageBox(const MessageBoxRequest&) {}

void ShellExecute(const ShellRequest&) {}

}  // namespace hm::ui::platform
