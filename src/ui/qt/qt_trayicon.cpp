#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

#include "ui/qt/qtpeers.h"

namespace hm::ui::qt {

namespace {
// Qt shows the icon through a StatusNotifierItem host exactly when a watcher
// with a registered host is on the session bus; such hosts send one
// activation instead of clicks.
bool StatusNotifierHostPresent() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Short time-outs: a bus that does not answer must not hold up start-up.
    constexpr int kTimeoutMs = 500;
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    hasOwner << watcher;
    const QDBusMessage owned = bus.call(hasOwner, QDBus::Block, kTimeoutMs);
    if (owned.type() != QDBusMessage::ReplyMessage || !owned.arguments().value(0).toBool())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage &&
           reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}
}  // namespace

QtTrayIconPeer::QtTrayIconPeer(TTrayIcon& icon)
    : trayIcon_(icon), icon_(std::make_unique<QSystemTrayIcon>(QApplication::windowIcon())) {
    singleActivation_ = StatusNotifierHostPresent();
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason reason) { Activated(reason); });
}

QtTrayIconPeer::~QtTrayIconPeer() {
    icon_->hide();
}

void QtTrayIconPeer::Activated(QSystemTrayIcon::ActivationReason reason) {
    const TNotifyEvent* event = nullptr;
    switch (reason) {
        case QSystemTrayIcon::DoubleClick:
            event = &trayIcon_.OnDblClick;
            break;
        case QSystemTrayIcon::Trigger:
            event = singleActivation_ ? &trayIcon_.OnDblClick : &trayIcon_.OnClick;
            break;
        default:
            break;
    }
    if (event && *event)
        Guarded(&trayIcon_, [&] { (*event)(&trayIcon_); });
}

void QtTrayIconPeer::SetHint(std::u16string_view hint) {
    icon_->setToolTip(Q(hint));
}

void QtTrayIconPeer::SetPopupMenu(TPopupMenu* menu) {
    icon_->setContextMenu(menu ? MenuOf(*menu) : nullptr);
}

void QtTrayIconPeer::SetVisible(bool visible) {
    if (icon_->icon().isNull())
        icon_->setIcon(QApplication::windowIcon());
    icon_->setVisible(visible);
}

bool QtTrayIconPeer::Shown() {
    return icon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

QSystemTrayIcon* IconOf(TTrayIcon& icon) {
    return PeerOf(icon).Icon();
}

QtTrayIconPeer& PeerOf(TTrayIcon& icon) {
    return static_cast<QtTrayIconPeer&>(icon.Peer());
}

}  // namespace hm::ui::qt

namespace hm::ui::platform {
std::unique_ptr<TrayIconPeer> CreateTrayIconPeer(TTrayIcon& icon) {
    return std::make_unique<qt::QtTrayIconPeer>(icon);
}
}  // namespace hm::ui::platform
