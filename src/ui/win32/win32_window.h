// What the application, form and control peers of this folder share among
// themselves (the list view and menus need only win32util.h).
#pragma once

#include "ui/controls.h"
#include "ui/win32/win32util.h"

namespace hm::ui::win32 {

// Shows the application window while some form is visible and hides it when
// the last one is hidden.
void SyncApplicationWindow();

// Hides the visible forms along with the minimised application window, and
// shows them again when it is restored.
void HideFormsWithApplication();
void ShowFormsWithApplication();

// Dispatches one message of a loop: Tab, Enter and Escape of a form go to
// its dialog-key handling first.
void DispatchLoopMessage(MSG& msg);

// How many modal loops are running; the form peers count theirs.
int ModalDepth();
void EnterModal();
void LeaveModal();

// Set on every form's window: the loops find forms by it.
inline constexpr wchar_t kFormProperty[] = L"Hollowmere.Form";

// A font for the screen's resolution from a font declared at 96 dpi. The
// caller frees it.
HFONT CreateScaledFont(const TFont& font);
COLORREF ColorRefOf(TColor color);

// The window that a form or a panel gives the controls placed on it.
HWND ContainerWindow(TComponent* parent);

// A control of this layer (label, button, panel, image), found from its
// window through ChildPeerOf.
class Win32Control : public ChildPeer {
  public:
    virtual HWND Hwnd() const = 0;
    // The brush for WM_CTLCOLOR*, having set the text colours on dc; null
    // for the default.
    virtual HBRUSH CtlColor(HDC dc) = 0;
    virtual bool HandCursor() const = 0;
    // Whether the control keeps a font of its own (no WM_SETFONT from the
    // parent then).
    virtual bool OwnFont() const = 0;
};

// The handling that forms and panels give their child windows: commands and
// notifications to the child's peer, colours and cursors of the controls.
// Returns whether the message was taken.
bool ContainerMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// Sends WM_SETFONT to the child windows of hwnd that take their parent's font.
void PassFontToChildren(HWND hwnd, HFONT font);

}  // namespace hm::ui::win32
