#include "ui/win32/win32util.h"

#include <objbase.h>

#include <unordered_map>

namespace hm::ui::win32 {

namespace {
// Looked up for every notification a control sends, thousands while a list
// fills: a window property costs a trip to the window server under Wine, a
// table in the process does not. Peers detach before they go.
std::unordered_map<HWND, ChildPeer*>& ChildPeers() {
    static std::unordered_map<HWND, ChildPeer*> peers;
    return peers;
}
}  // namespace

HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

void AttachChildPeer(HWND child, ChildPeer* peer) {
    if (peer)
        ChildPeers()[child] = peer;
    else
        ChildPeers().erase(child);
}

ChildPeer* ChildPeerOf(HWND child) {
    if (!child)
        return nullptr;
    const auto& peers = ChildPeers();
    const auto it = peers.find(child);
    return it == peers.end() ? nullptr : it->second;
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

namespace {
bool comEntered = false;
}

void EnsureComApartment() {
    if (!comEntered)
        comEntered =
            SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

void EndComApartment() {
    if (comEntered) {
        CoUninitialize();
        comEntered = false;
    }
}

}  // namespace hm::ui::win32
