#include "ui/win32/win32util.h"

namespace hm::ui::win32 {

namespace {
constexpr wchar_t kPeerProperty[] = L"Hollowmere.Peer";
}

HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

void AttachChildPeer(HWND child, ChildPeer* peer) {
    if (peer)
        SetPropW(child, kPeerProperty, peer);
    else
        RemovePropW(child, kPeerProperty);
}

ChildPeer* ChildPeerOf(HWND child) {
    return child ? static_cast<ChildPeer*>(GetPropW(child, kPeerProperty)) : nullptr;
}

int ScreenDpi() {
    static const int dpi = [] {
        HDC dc = GetDC(nullptr);
        const int value = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
        if (dc)
            ReleaseDC(nullptr, dc);
        return value > 0 ? value : 96;
    }();
    return dpi;
}

int ScaleForDpi(int pixels96) {
    return MulDiv(pixels96, ScreenDpi(), 96);
}

}  // namespace hm::ui::win32
