// The tray icon's state machine on Linux: it follows the session's tray
// (StatusNotifierWatchers that come and go, an XEmbed tray) and keeps the
// icon where a panel shows it. Only qt_trayicon.cpp uses it.
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QSystemTrayIcon>
#include <memory>

#include "ui/qt/dbus/statusnotifieritem.h"
#include "ui/qt/qt_traymenu.h"
#include "ui/qt/qtpeers.h"

namespace hm::ui::qt {

// Follows the session's tray: a StatusNotifierItem registered with every
// watcher that appears, an XEmbed icon while there is none.
class TrayHost : public QObject {
    Q_OBJECT

  public:
    TrayHost(QtTrayIconPeer& peer, TTrayIcon& component)
        : peer_(peer), component_(component), bus_(QDBusConnection::sessionBus()) {}

    ~TrayHost() override;

    void SetHint(const QString& hint);
    void SetPopupMenu(TPopupMenu* menu);
    void SetVisible(bool visible);
    bool Shown() const;

    QSystemTrayIcon* XEmbed() const { return xembed_.get(); }
    // The item's connection's unique name, empty while there is none.
    QString ServiceName() const;
    bool Registered() const { return registered_; }
    bool HostRegistered() const { return hostRegistered_; }

    void ShowMenuAt(int x, int y);

  public slots:
    void HostsChanged() { AskForHost(); }
    // An XEmbed notification area came or went.
    void XEmbedTrayChanged() { Changed(); }

  private:
    // Puts the item and its menu on the bus; false without a session bus.
    bool StartItem();
    void StopItem();
    void Register();
    void AskForHost();
    void HostRead(const QString& reader);

    // Whether a connection is a panel's: it holds a host's name, or the
    // watcher's where watcher and host are one (GNOME's extension, XFCE,
    // waybar). Other readers, such as a D-Bus browser, show no icon.
    bool IsHost(const QString& reader) const;
    void ReaderGone(const QString& reader);
    void ForgetReaders();
    // A panel that goes, or comes anew, has no drawing of the menu open,
    // even when it did not say that it closed one.
    void NoPanelMenuOpen();
    // Whether a watcher is on the bus now, whatever its signals have said so
    // far. Qt's icon is made only while none is: Qt decides once, as it
    // makes its first icon, whether its icons are StatusNotifierItems of
    // their own, and made beside a watcher it would be a second item, and
    // never the XEmbed icon that a later tray without a watcher shows.
    bool WatcherOnBus() const;
    void UseXEmbed();
    void Activate();
    void Changed();

    QtTrayIconPeer& peer_;
    TTrayIcon& component_;
    QDBusConnection bus_;
    QString hint_;
    TPopupMenu* menu_ = nullptr;
    bool visible_ = false;
    bool registered_ = false;
    bool hostRegistered_ = false;
    bool lastShown_ = false;
    int generation_ = 0;
    QString itemBusName_;
    QDBusConnection itemBus_{QString()};
    QString activationToken_;
    std::unique_ptr<TrayMenuModel> model_;
    std::unique_ptr<StatusNotifierItem> sni_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    // The hosts that read the item since it last registered, by unique name.
    QSet<QString> readers_;
    std::unique_ptr<QDBusServiceWatcher> readerWatcher_;
    std::unique_ptr<QSystemTrayIcon> xembed_;
};

}  // namespace hm::ui::qt
