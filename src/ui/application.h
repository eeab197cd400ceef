// The application object, the loop's handling of what a handler throws, and
// the application-wide events.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/form.h"

namespace hm::ui {

namespace platform {
class ApplicationPeer;
}  // namespace platform

class TApplicationEvents;
class TTrayIcon;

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

    // While a modal box or window is up, or a pop-up menu is open, the user
    // is in the middle of something that a change of the program's content
    // must not pull away. The components count them.
    void EnterBusy();
    void LeaveBusy();
    bool Busy() const { return busy_ > 0; }
    // Runs `work` under the loop's exception handling now, or, while busy,
    // from the event loop once the last box or menu closed. `key` names the
    // work: asked again while it waits, it still runs once; CancelWhenQuiet
    // drops it (its owner goes).
    void RunWhenQuiet(const void* key, std::function<void()> work);
    void CancelWhenQuiet(const void* key);
    bool WaitsForQuiet(const void* key) const;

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
    bool minimized_ = false;
    // Whether the last minimise hid the windows to the tray.
    bool hiddenToTray_ = false;
    std::vector<TApplicationEvents*> events_;
    std::vector<TTrayIcon*> trayIcons_;
    int busy_ = 0;
    std::vector<std::pair<const void*, std::function<void()>>> whenQuiet_;
    bool quietPosted_ = false;
    void RunQuietWork();
};

extern TApplication* Application;

// Runs code of the program the way the message loop does: what escapes it
// is reported, and the loop goes on. The components run every handler this
// way (Fire); the peers report the user's actions through the components'
// operations (Click, DblClick, SystemCommand, ...) and never call a handler.
template <class F>
void Guarded(TObject* sender, F&& f) {
    try {
        f();
    } catch (...) {
        if (Application)
            Application->HandleException(sender);
    }
}

// Raises an event: runs its handler, if any, under Guarded.
inline void Fire(const TNotifyEvent& event, TObject* sender) {
    if (event)
        Guarded(sender, [&] { event(sender); });
}

// The application counts as busy for as long as this lives (a modal loop).
class TBusyScope {
  public:
    TBusyScope() : application_(Application) {
        if (application_)
            application_->EnterBusy();
    }
    ~TBusyScope() {
        if (application_ && application_ == Application)
            application_->LeaveBusy();
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

  private:
    TApplication* application_;
};

// Application-wide events, for every component of this class alike.
class TApplicationEvents : public TComponent {
  public:
    explicit TApplicationEvents(TComponent* AOwner);
    ~TApplicationEvents() override;

    // After the application has been minimised or restored.
    TNotifyEvent OnMinimize;
    TNotifyEvent OnRestore;
};

}  // namespace hm::ui
