// Labels and push buttons.
#pragma once

#include <memory>

#include "ui/controls.h"

namespace hm::ui {

namespace platform {
class LabelPeer;
class ButtonPeer;
}  // namespace platform

// Static text. With AutoSize the label takes the size its caption needs (an
// empty caption measures as one blank); with WordWrap it keeps its width and
// breaks lines at words, a word longer than the width widening it. The text
// is shown as it is: no markup, no access keys.
class TLabel : public TWinControl {
  public:
    explicit TLabel(TComponent* AOwner);
    ~TLabel() override;

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wordWrap);
    void SetBounds(int left, int top, int width, int height) override;

    platform::LabelPeer& Peer();

  protected:
    void Changed() override { AdjustBounds(); }

  private:
    void AdjustBounds();
    bool autoSize_ = true;
    bool wordWrap_ = false;
    bool adjusting_ = false;
};

// A push button. Clicking it sets its form's ModalResult to its own (when
// that is not mrNone) and then fires OnClick. Enter anywhere in the form
// presses the Default button, Escape the Cancel button.
class TButton : public TWinControl {
  public:
    explicit TButton(TComponent* AOwner);
    ~TButton() override;

    bool Default() const { return default_; }
    void SetDefault(bool isDefault);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool cancel) { cancel_ = cancel; }
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result) { modalResult_ = result; }

    void Click() override;

    platform::ButtonPeer& Peer();

  private:
    bool default_ = false;
    bool cancel_ = false;
    TModalResult modalResult_ = mrNone;
};

}  // namespace hm::ui
