// Forms and the application object.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/classes.h"

namespace hm::ui {

namespace platform {
class ApplicationPeer;
class FormPeer;
}  // namespace platform

class TApplicationEvents;
class TTrayIcon;

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TPosition { poDesigned, poScreenCenter, poOwnerFormCenter };
enum class TAlign { alNone, alClient };
enum class TColor { clBtnFace, clWindow, clWindowText, clBlue };
// bsSizeable: a resizable frame with minimise and maximise boxes; bsDialog: a
// fixed-size dialog frame with a caption and a close box only.
enum class TFormBorderStyle { bsSizeable, bsDialog };
enum class TDialogKey { Enter, Escape };

// What ends a modal form: 0 keeps it open.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;

// A font as a form resource declares it: a negative height is the height of
// the characters in pixels at the form's design resolution.
struct TFont {
    std::u16string Name = u"Tahoma";
    int Height = -11;
    TColor Color = TColor::clWindowText;
};

// Commands of the window menu, as the window system numbers them. Ids below
// 0xF000 are free for a program's own entries.
namespace SysCommand {
inline constexpr unsigned Size = 0xF000;
inline constexpr unsigned Move = 0xF010;
inline constexpr unsigned Minimize = 0xF020;
inline constexpr unsigned Maximize = 0xF030;
inline constexpr unsigned Close = 0xF060;
inline constexpr unsigned Restore = 0xF120;
}  // namespace SysCommand

// A visible control placed on a form.
class TControl : public TComponent {
  public:
    using TComponent::TComponent;
    TAlign Align() const { return align_; }
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order) { tabOrder_ = order; }

  protected:
    TAlign align_ = TAlign::alNone;
    int tabOrder_ = -1;
};

class TForm : public TComponent {
  public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    // Runs once the whole component tree exists: the creation handler, whose
    // exception is reported by the application object and does not stop the
    // creation.
    void AfterConstruction();

    const std::u16string& Caption() const { return caption_; }
    void SetCaption(std::u16string caption);
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    void SetClientSize(int width, int height);
    const TFont& Font() const { return font_; }
    void SetFont(TFont font);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    // A disabled form takes no input.
    bool Enabled() const;
    void SetEnabled(bool enabled);

    // Shows the form modally: the program's other visible forms are disabled,
    // the form is placed as its Position says and a nested event loop runs
    // until ModalResult is set (the close box sets mrCancel); then the form is
    // hidden, the other forms are enabled and the one that was active is
    // activated again. Returns the modal result.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result);
    bool Modal() const { return modal_; }
    // Enter or Escape that the focused control left alone: presses the
    // form's default or cancel button. Returns whether a button took it.
    bool DialogKey(TDialogKey key);

    bool Visible() const;
    void SetVisible(bool visible);
    // Visible, then on top of the other windows.
    void Show();
    void Hide() { SetVisible(false); }
    // Closes the form; closing the main form ends the application.
    void Close();
    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);

    TWindowHandle Handle();

    // Appends an entry to the window menu; its choice reaches WMSysCommand
    // with the id. An id of 0 with an empty text is a separator line.
    void AppendSystemMenu(unsigned id, std::u16string_view caption);
    // A command of the window menu (own entries, minimise, maximise, restore,
    // close). The inherited handling does the window system's default; a
    // minimise of the main form minimises the whole application. The window
    // system's commands (0xF000 and up) carry private bits in their low four.
    virtual void WMSysCommand(unsigned CmdType);

    TNotifyEvent OnCreate;

    // Shows the form for the first time as the form declares (centred, ...),
    // in the given state.
    void ShowFirstTime(TWindowState state = TWindowState::wsNormal);

    platform::FormPeer& Peer() { return *peer_; }

  private:
    std::unique_ptr<platform::FormPeer> peer_;
    std::u16string caption_;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    TFont font_;
    TPosition position_ = TPosition::poDesigned;
    TColor color_ = TColor::clBtnFace;
    bool shownOnce_ = false;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;

    // Places the form as Position says, before its first showing.
    void PlaceAsDeclared();
};

// Makes a form of class T with an owner and runs its creation handler.
template <class T>
T* CreateForm(TComponent* AOwner) {
    auto* form = new T(AOwner);
    form->AfterConstruction();
    return form;
}

// The application object. The program makes exactly one; `Application`
// points at it for as long as it lives.
class TApplication : public TComponent {
  public:
    TApplication();
    ~TApplication() override;

    void Initialize() {}
    // The title: the caption of error boxes and the taskbar text.
    const std::u16string& Title() const { return title_; }
    void SetTitle(std::u16string title);

    // Makes a form owned by the application; the first one becomes the main
    // form once its creation handler has run.
    template <class T>
    void CreateForm(T*& Reference) {
        Reference = new T(this);
        Reference->AfterConstruction();
        if (!mainForm_)
            mainForm_ = Reference;
    }
    TForm* MainForm() const { return mainForm_; }
    bool ShowMainForm = true;

    // Shows the main form and dispatches events until Terminate.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();

    bool Minimized() const { return minimized_; }
    // Minimises the application. When a tray icon can bring the program back,
    // OnMinimize fires for every TApplicationEvents (whose handlers may hide
    // the forms); without one the forms stay minimised in place, reachable
    // from the taskbar, and the event does not fire.
    void Minimize();
    // Restores a minimised application and fires OnRestore; does nothing
    // when it is not minimised.
    void Restore();
    void BringToFront();

    // Reports the exception being handled (call inside a catch block): an
    // EAbort is dropped, anything else goes to ShowException.
    void HandleException(TObject* Sender);
    void ShowException(const std::exception& E);

    // The window that owns what the shell shows for the program's requests.
    TWindowHandle Handle();

    platform::ApplicationPeer& Peer() { return *peer_; }

    // Used by the components.
    void RegisterEvents(TApplicationEvents* events);
    void UnregisterEvents(TApplicationEvents* events);
    void RegisterTrayIcon(TTrayIcon* icon);
    void UnregisterTrayIcon(TTrayIcon* icon);
    // Runs an event handler the way the message loop does: an exception that
    // escapes it is reported and the program goes on.
    void Dispatch(const TNotifyEvent& event, TObject* Sender);
    // Whether some visible tray icon could bring the program back.
    bool HasReachableTrayIcon();
    // A tray icon came or went: windows hidden to the tray come back when
    // no icon is left to bring them back.
    void TrayIconsChanged();

  protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

  private:
    std::unique_ptr<platform::ApplicationPeer> peer_;
    std::u16string title_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool running_ = false;
    bool minimized_ = false;
    // Whether the last minimise hid the windows to the tray.
    bool hiddenToTray_ = false;
    std::vector<TApplicationEvents*> events_;
    std::vector<TTrayIcon*> trayIcons_;
};

extern TApplication* Application;

// Runs a handler of the program the way the message loop does: what escapes
// it is reported, and the loop goes on.
template <class F>
void Guarded(TObject* sender, F&& f) {
    try {
        f();
    } catch (...) {
        if (Application)
            Application->HandleException(sender);
    }
}

}  // namespace hm::ui
