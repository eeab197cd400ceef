// Shared pieces of the GUI tests: a private runtime folder and the one
// application object per test program, and readers of what the widgets show.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/listview.h"
#include "ui/menus.h"
#include "ui/messagebox.h"
#include "ui/shell.h"
#include "ui/trayicon.h"
#include "uitest.h"

namespace hm::test {

std::vector<Shown> ListContents(ui::TListView& view);
std::vector<Shown> MenuContents(ui::TPopupMenu& menu);

// A dbusmenu label as a panel shows it: "__" is "_", any other "_" is
// dropped; the first of those marks the access key, returned in key.
std::u16string DBusMenuShows(std::u16string_view label, char16_t* key = nullptr);
// The tray icon's menu as a StatusNotifierItem panel reads it over D-Bus
// (from a connection of its own); nullopt when no watcher took the icon.
std::optional<std::vector<Shown>> TrayMenuOverDBus(ui::TTrayIcon& icon);
// Clicks an entry of that menu as a panel does (dbusmenu's "clicked" event).
bool ClickTrayMenuEntryOverDBus(ui::TTrayIcon& icon, int section, int entry);

// Tells the item, as a panel does, that its drawing of the whole menu
// opened or closed (dbusmenu's "opened" and "closed" events on the root).
bool TrayMenuOpenedOverDBus(ui::TTrayIcon& icon, bool open);

// Waits (processing events) until pred is true or the time is up.
bool WaitFor(const std::function<bool()>& pred, int milliseconds = 5000);

// Sync points for checks that nothing (more) happened, in place of a pause
// that a busy machine outlasts.
//
// Handles every event posted before the call, and returns once a marker
// posted now has come back.
void ProcessPostedEvents();
// A round trip to the window system, then the posted events: what it
// reported before answering has been handled (no-op offscreen).
void SyncWithWindowSystem();
// The posted events, a round trip from conn to service on the bus
// (org.freedesktop.DBus.Peer Ping), and the posted events again: what this
// program had queued, and what service sent to conn before it answered, has
// been handled.
bool SyncOverBus(const QDBusConnection& conn, const QString& service);

// The folder of the running test program.
std::filesystem::path ExeDir();

std::string ReadFile(const std::filesystem::path& path);

}  // namespace hm::test
