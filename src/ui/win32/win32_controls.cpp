// Placeholder peers of label, button, panel and image.
#include "ui/controls.h"
#include "ui/extctrls.h"
#include "ui/platform.h"
#include "ui/stdctrls.h"
#include "ui/win32/win32util.h"

namespace hm::ui::win32 {

namespace {

template <class Base>
class NullControlPeer : public Base {
  public:
    void SetParent(TComponent*) override {}
    void SetBounds(int, int, int, int) override {}
    void SetVisible(bool) override {}
    void SetEnabled(bool) override {}
    void SetCursor(TCursor) override {}
    void SetColor(const TColor*) override {}
    void SetFont(const TFont*) override {}
    void SetCaption(std::u16string_view) override {}
};

class Win32LabelPeer : public NullControlPeer<platform::LabelPeer> {
  public:
    void SetWordWrap(bool) override {}
    TSize TextExtent(std::u16string_view, int) override { return {}; }
};

class Win32ButtonPeer : public NullControlPeer<platform::ButtonPeer> {
  public:
    void SetDefault(bool) override {}
};

class Win32PanelPeer : public NullControlPeer<platform::PanelPeer> {
  public:
    void SetBevels(TBevelCut, TBevelCut) override {}
};

class Win32ImagePeer : public NullControlPeer<platform::ImagePeer> {
  public:
    TSize LoadPng(const unsigned char*, size_t) override { return {}; }
    void SetStretch(bool) override {}
};

}  // namespace

}  // namespace hm::ui::win32

namespace hm::ui::platform {

std::unique_ptr<LabelPeer> CreateLabelPeer(TLabel&) {
    return std::make_unique<win32::Win32LabelPeer>();
}
std::unique_ptr<ButtonPeer> CreateButtonPeer(TButton&) {
    return std::make_unique<win32::Win32ButtonPeer>();
}
std::unique_ptr<PanelPeer> CreatePanelPeer(TPanel&) {
    return std::make_unique<win32::Win32PanelPeer>();
}
std::unique_ptr<ImagePeer> CreateImagePeer(TImage&) {
    return std::make_unique<win32::Win32ImagePeer>();
}

}  // namespace hm::ui::platform
