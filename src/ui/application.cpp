#include "ui/application.h"

#include <algorithm>
#include <stdexcept>

#include "core/exceptions.h"
#include "core/messages.h"
#include "ui/messagebox.h"
#include "ui/platform.h"
#include "ui/trayicon.h"

namespace hm::ui {

TApplication* Application = nullptr;

// ---- TApplication ----

TApplication::TApplication() : TComponent(nullptr) {
    Application = this;
    peer_ = platform::CreateApplicationPeer(*this);
}

TApplication::~TApplication() {
    DestroyComponents();
    peer_.reset();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && AComponent == mainForm_)
        mainForm_ = nullptr;
}

void TApplication::SetTitle(std::u16string title) {
    title_ = std::move(title);
    peer_->SetTitle(title_);
}

void TApplication::Run() {
    if (mainForm_ && ShowMainForm) {
        // A start minimised minimises the application first: its handlers
        // find the main form still hidden.
        const TWindowState state = peer_->StartupWindowState();
        if (state == TWindowState::wsMinimized)
            Minimize();
        mainForm_->ShowFirstTime(state);
    }
    if (!terminated_)
        peer_->Exec();
}

void TApplication::Terminate() {
    terminated_ = true;
    peer_->Quit();
}

void TApplication::ProcessMessages() {
    peer_->ProcessMessages();
}

bool TApplication::HasReachableTrayIcon() {
    return std::any_of(trayIcons_.begin(), trayIcons_.end(),
                       [](TTrayIcon* icon) { return icon->Visible() && icon->Shown(); });
}

void TApplication::Minimize() {
    if (minimized_)
        return;
    minimized_ = true;
    peer_->Minimize();
    // Hiding the windows with nothing to bring them back would strand the
    // program: then they stay minimised where the taskbar shows them.
    if (!HasReachableTrayIcon())
        return;
    hiddenToTray_ = true;
    const auto events = events_;
    for (auto* e : events)
        Fire(e->OnMinimize, e);
}

void TApplication::EnterBusy() {
    ++busy_;
}

void TApplication::LeaveBusy() {
    if (busy_ > 0 && --busy_ == 0 && !whenQuiet_.empty() && !quietPosted_) {
        // From the loop, not from here: the box or menu that just closed is
        // still on its way out, and the work may change that very menu.
        quietPosted_ = true;
        peer_->Post([this] {
            quietPosted_ = false;
            RunQuietWork();
        });
    }
}

void TApplication::RunWhenQuiet(const void* key, std::function<void()> work) {
    if (!Busy()) {
        CancelWhenQuiet(key);
        Guarded(this, work);
        return;
    }
    for (auto& waiting : whenQuiet_) {
        if (waiting.first == key) {
            waiting.second = std::move(work);
            return;
        }
    }
    whenQuiet_.emplace_back(key, std::move(work));
}

void TApplication::CancelWhenQuiet(const void* key) {
    std::erase_if(whenQuiet_, [key](const auto& waiting) { return waiting.first == key; });
}

bool TApplication::WaitsForQuiet(const void* key) const {
    return std::any_of(whenQuiet_.begin(), whenQuiet_.end(),
                       [key](const auto& waiting) { return waiting.first == key; });
}

void TApplication::RunQuietWork() {
    // What a work item opens (an error box) makes the rest wait again.
    while (!Busy() && !whenQuiet_.empty()) {
        auto work = std::move(whenQuiet_.front().second);
        whenQuiet_.erase(whenQuiet_.begin());
        Guarded(this, work);
    }
}

void TApplication::TrayIconsChanged() {
    if (minimized_ && hiddenToTray_ && !HasReachableTrayIcon())
        Restore();
}

void TApplication::Restore() {
    if (!minimized_)
        return;
    minimized_ = false;
    hiddenToTray_ = false;
    peer_->Restore();
    const auto events = events_;
    for (auto* e : events)
        Fire(e->OnRestore, e);
}

void TApplication::BringToFront() {
    peer_->BringToFront();
}

void TApplication::HandleException(TObject*) {
    try {
        throw;
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(std::runtime_error("Unknown exception"));
    }
}

void TApplication::ShowException(const std::exception& E) {
    MessageBoxRequest request;
    request.owner = Handle();
    request.text = ErrorBoxText(E);
    request.caption = title_;
    request.icon = TMsgDlgIcon::Error;
    MessageBox(request);
}

TWindowHandle TApplication::Handle() {
    return peer_->Handle();
}

void TApplication::RegisterEvents(TApplicationEvents* events) {
    events_.push_back(events);
}

void TApplication::UnregisterEvents(TApplicationEvents* events) {
    events_.erase(std::remove(events_.begin(), events_.end(), events), events_.end());
}

void TApplication::RegisterTrayIcon(TTrayIcon* icon) {
    trayIcons_.push_back(icon);
}

void TApplication::UnregisterTrayIcon(TTrayIcon* icon) {
    trayIcons_.erase(std::remove(trayIcons_.begin(), trayIcons_.end(), icon), trayIcons_.end());
}

// ---- TApplicationEvents ----

TApplicationEvents::TApplicationEvents(TComponent* AOwner) : TComponent(AOwner) {
    if (Application)
        Application->RegisterEvents(this);
}

TApplicationEvents::~TApplicationEvents() {
    if (Application)
        Application->UnregisterEvents(this);
}

}  // namespace hm::ui
