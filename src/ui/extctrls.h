// The notification-area (tray) icon; panels and images.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ui/classes.h"
#include "ui/controls.h"

namespace hm::ui {

namespace platform {
class TrayIconPeer;
}

class TPopupMenu;

// Shows the application icon in the notification area while Visible. Without
// a hint of its own the tooltip is the application title as it stood when the
// icon was made, cut to 127 characters.
class TTrayIcon : public TComponent {
  public:
    explicit TTrayIcon(TComponent* AOwner);
    ~TTrayIcon() override;

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    const std::u16string& Hint() const { return hint_; }
    void SetHint(std::u16string hint);
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    // The menu opened when the right button is released over the icon.
    void SetPopupMenu(TPopupMenu* menu);
    // True while the icon is actually shown in a notification area.
    virtual bool Shown();
    // Called by the peer when the icon came into a notification area or
    // left it (a panel started, restarted or ended).
    void ShownChanged();

    // A double-click on the icon. Notification areas that report one single
    // activation instead of clicks (StatusNotifierItem hosts) raise it too.
    TNotifyEvent OnDblClick;
    TNotifyEvent OnClick;

    platform::TrayIconPeer& Peer() { return *peer_; }

  private:
    std::unique_ptr<platform::TrayIconPeer> peer_;
    bool visible_ = false;
    std::u16string hint_;
    TPopupMenu* popupMenu_ = nullptr;
};

}  // namespace hm::ui

namespace hm::ui {

namespace platform {
class PanelPeer;
class ImagePeer;
}  // namespace platform

enum class TBevelCut { bvNone, bvLowered, bvRaised };

// A plain area that holds other controls, framed by an outer and an inner
// bevel one pixel each, its caption centred.
class TPanel : public TWinControl {
  public:
    explicit TPanel(TComponent* AOwner);
    ~TPanel() override;

    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut cut);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut cut);

    platform::PanelPeer& Peer();

  private:
    TBevelCut bevelInner_ = TBevelCut::bvNone;
    TBevelCut bevelOuter_ = TBevelCut::bvRaised;
};

// A picture: a PNG file's bytes, as a form resource carries it.
class TPicture {
  public:
    const std::vector<unsigned char>& Png() const { return png_; }
    int Width() const { return size_.cx; }
    int Height() const { return size_.cy; }

  private:
    friend class TImage;
    std::vector<unsigned char> png_;
    TSize size_;
};

// Shows a picture: with AutoSize the control takes the picture's size; with
// Stretch the picture is scaled to the control, otherwise drawn at its own
// size in the top-left corner.
class TImage : public TWinControl {
  public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);
    const TPicture& Picture() const { return picture_; }
    // Bytes that are no PNG leave the picture empty.
    void LoadPng(const unsigned char* data, size_t size);

    platform::ImagePeer& Peer();

  private:
    void AdjustBounds();
    TPicture picture_;
    bool autoSize_ = false;
    bool stretch_ = false;
};

}  // namespace hm::ui
