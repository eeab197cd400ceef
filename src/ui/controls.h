// Controls placed on a form or a panel: the common part of labels, buttons,
// panels and images. Each has a window of its own on its parent (a widget
// with Qt, a child window on Windows).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/forms.h"

namespace hm::ui {

namespace platform {
class ControlPeer;
}

enum class TCursor { crDefault, crHandPoint };

struct TSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const TSize&) const = default;
};

class TWinControl : public TControl {
  public:
    // The peer is made by the derived class, for its own kind of control.
    TWinControl(TComponent* AOwner, std::unique_ptr<platform::ControlPeer> peer);
    ~TWinControl() override;

    // The form or the panel the control sits on.
    void SetParent(TForm* form);
    void SetParent(TWinControl* control);
    TComponent* Parent() const { return parent_; }
    // The form the control is on, through its panels; nullptr if none.
    TForm* ParentForm() const;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    virtual void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);

    // ParentColor: the parent's colour shows; setting a Color clears it.
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool parentColor);
    // ParentFont: the parent's font; setting a Font clears it.
    const TFont& Font() const { return font_; }
    void SetFont(TFont font);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool parentFont);

    const std::u16string& Caption() const { return caption_; }
    void SetCaption(std::u16string caption);

    // A click with the left button (press and release over the control), or
    // for a button also the keyboard's press.
    TNotifyEvent OnClick;
    virtual void Click();

    platform::ControlPeer& ControlPeer() { return *peer_; }

  protected:
    // After the caption, the font or the parent changed.
    virtual void Changed() {}

  private:
    std::unique_ptr<platform::ControlPeer> peer_;
    TComponent* parent_ = nullptr;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    TCursor cursor_ = TCursor::crDefault;
    TColor color_ = TColor::clBtnFace;
    bool parentColor_ = true;
    TFont font_;
    bool parentFont_ = true;
    std::u16string caption_;
};

}  // namespace hm::ui
