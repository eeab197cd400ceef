#include "ui/qt/qt_trayhost.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QtEndian>

#include "core/commandfile.h"
#include "core/os.h"

namespace hm::ui::qt {

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kMenuPath = QStringLiteral("/MenuBar");

// The application icon's small images, as StatusNotifierItem hosts take them.
QList<SniPixmap> IconPixmaps() {
    QList<SniPixmap> pixmaps;
    const QIcon icon = QApplication::windowIcon();
    for (const QSize& size : icon.availableSizes()) {
        if (size.width() > 64)
            continue;
        const QImage image =
            icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32).scaled(size);
        SniPixmap pixmap{image.width(), image.height(), {}};
        pixmap.data.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<quint32*>(pixmap.data.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                *out++ = qToBigEndian(line[x]);
        }
        pixmaps.append(pixmap);
    }
    return pixmaps;
}

// Where an installed program's icon lies in the desktop's icon theme: hosts
// then draw it sharp at any size. Empty when the program runs from elsewhere.
QString InstalledIconThemePath() {
    const std::u16string prefix = InstalledPrefix(os::ExecutablePath());
    if (prefix.empty())
        return {};
    return QDir::cleanPath(QString::fromStdU16String(prefix) + QStringLiteral("/share/icons"));
}

}  // namespace

TrayHost::~TrayHost() {
    StopItem();
    if (xembed_)
        xembed_->hide();
}

void TrayHost::SetHint(const QString& hint) {
    hint_ = hint;
    if (sni_)
        sni_->SetToolTip(hint);
    if (xembed_)
        xembed_->setToolTip(hint);
}

void TrayHost::SetPopupMenu(TPopupMenu* menu) {
    menu_ = menu;
    model_.reset();
    if (menu && bus_.isConnected()) {
        model_ = std::make_unique<TrayMenuModel>(*menu);
        if (sni_)
            model_->Exporter().Publish(itemBus_, kMenuPath);
    }
    if (xembed_)
        xembed_->setContextMenu(menu ? MenuOf(*menu) : nullptr);
}

void TrayHost::SetVisible(bool visible) {
    if (visible_ == visible)
        return;
    visible_ = visible;
    if (visible) {
        if (StartItem())
            Register();
        else
            UseXEmbed();
    } else {
        StopItem();
        if (xembed_)
            xembed_->hide();
        Changed();
    }
}

bool TrayHost::Shown() const {
    if (!visible_)
        return false;
    // A watcher's word that a host is registered is not enough: KDE's
    // answers yes with no panel running. A host that shows the item has
    // read it, and is still on the bus.
    if (registered_)
        return hostRegistered_ && !readers_.isEmpty();
    // Asked only once the XEmbed icon exists: the first question decides
    // for good whether Qt's icons use D-Bus or XEmbed.
    return xembed_ && xembed_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

QString TrayHost::ServiceName() const {
    return itemBus_.isConnected() ? itemBus_.baseService() : QString();
}

void TrayHost::ShowMenuAt(int x, int y) {
    if (!menu_)
        return;
    QMenu* menu = MenuOf(*menu_);
    // Hosts on Wayland know no screen positions.
    menu->popup(x == 0 && y == 0 ? QCursor::pos() : QPoint(x, y));
}

bool TrayHost::StartItem() {
    if (!bus_.isConnected())
        return false;
    if (sni_)
        return true;
    // A connection of the item's own that owns no well-known name, and
    // registers by object path: GNOME Shell's AppIndicator extension
    // (46) watches a registered name, and when it sees the name's owner
    // after reading the item it drops what it read and loses the item.
    // Closing the connection is what tells watchers the item is gone.
    static int count = 0;
    itemBusName_ = QStringLiteral("hm-sni-%1").arg(++count);
    itemBus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, itemBusName_);
    if (!itemBus_.isConnected()) {
        QDBusConnection::disconnectFromBus(itemBusName_);
        itemBusName_.clear();
        return false;
    }
    StatusNotifierItem::Content content;
    content.id = QStringLiteral("Hollowmere");
    content.title = Application ? Q(Application->Title()) : QString();
    content.toolTip = hint_;
    content.iconThemePath = InstalledIconThemePath();
    if (!content.iconThemePath.isEmpty())
        content.iconName = QStringLiteral("hollowmere");
    content.pixmaps = &IconPixmaps;
    content.menuPath = menu_ ? kMenuPath : QString();
    StatusNotifierItem::Actions actions;
    actions.activate = [this](int, int) {
        // The token, if the host sent one, lets a Wayland compositor
        // put the window in front.
        activationToken_ = sni_ ? sni_->TakeActivationToken() : QString();
        Activate();
    };
    actions.contextMenu = [this](int x, int y) { ShowMenuAt(x, y); };
    actions.read = [this](const QString& caller) { HostRead(caller); };
    sni_ = std::make_unique<StatusNotifierItem>(std::move(content), std::move(actions));
    sni_->Publish(itemBus_);
    if (model_)
        model_->Exporter().Publish(itemBus_, kMenuPath);
    readerWatcher_ = std::make_unique<QDBusServiceWatcher>(
        QString(), bus_, QDBusServiceWatcher::WatchForUnregistration);
    connect(readerWatcher_.get(), &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& reader) { ReaderGone(reader); });
    watcher_ = std::make_unique<QDBusServiceWatcher>(kWatcher, bus_,
                                                     QDBusServiceWatcher::WatchForOwnerChange);
    connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // A new watcher, or the one there was gone: a panel
                // started, restarted or ended.
                registered_ = hostRegistered_ = false;
                if (!owner.isEmpty() || WatcherOnBus())
                    Register();
                else
                    UseXEmbed();
            });
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus_.connect(kWatcher, kWatcherPath, kWatcher, QLatin1String(signal), this,
                     SLOT(HostsChanged()));
    return true;
}

void TrayHost::StopItem() {
    ++generation_;
    registered_ = hostRegistered_ = false;
    if (!sni_)
        return;
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus_.disconnect(kWatcher, kWatcherPath, kWatcher, QLatin1String(signal), this,
                        SLOT(HostsChanged()));
    watcher_.reset();
    readerWatcher_.reset();
    readers_.clear();
    if (model_)
        model_->Exporter().Unpublish();
    sni_.reset();
    itemBus_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(itemBusName_);
    itemBusName_.clear();
}

void TrayHost::Register() {
    const int generation = ++generation_;
    // Only a host that reads the item after this registration shows it.
    ForgetReaders();
    // Never two icons at once: a panel that also embeds XEmbed icons
    // may show the item before it answers.
    if (xembed_)
        xembed_->hide();
    QDBusMessage call = QDBusMessage::createMethodCall(
        kWatcher, kWatcherPath, kWatcher, QStringLiteral("RegisterStatusNotifierItem"));
    // The path form names an object of the calling connection.
    call << QString::fromLatin1(StatusNotifierItem::kPath);
    auto* pending = new QDBusPendingCallWatcher(itemBus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                if (generation != generation_ || !visible_)
                    return;
                if (done->isError()) {
                    registered_ = false;
                    // Sent before a watcher came, answered after it came.
                    if (done->error().type() == QDBusError::ServiceUnknown && WatcherOnBus()) {
                        Register();
                        return;
                    }
                    UseXEmbed();
                    return;
                }
                registered_ = true;
                if (xembed_)
                    xembed_->hide();
                AskForHost();
            });
}

void TrayHost::AskForHost() {
    if (!registered_)
        return;
    const int generation = generation_;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcher, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                if (generation != generation_)
                    return;
                const QDBusMessage reply = done->reply();
                hostRegistered_ =
                    reply.type() == QDBusMessage::ReplyMessage &&
                    reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
                Changed();
            });
}

bool TrayHost::WatcherOnBus() const {
    const QDBusReply<bool> present = bus_.interface()->isServiceRegistered(kWatcher);
    return present.isValid() && present.value();
}

void TrayHost::HostRead(const QString& reader) {
    if (!readerWatcher_ || readers_.contains(reader))
        return;
    // Watched first, so that leaving after the check below is seen.
    readerWatcher_->addWatchedService(reader);
    if (!IsHost(reader)) {
        readerWatcher_->removeWatchedService(reader);
        return;
    }
    readers_.insert(reader);
    Changed();
}

bool TrayHost::IsHost(const QString& reader) const {
    QDBusConnectionInterface* bus = bus_.interface();
    const QDBusReply<QStringList> names = bus->registeredServiceNames();
    if (!names.isValid())
        return false;
    for (const QString& name : names.value()) {
        if (name != kWatcher && !name.startsWith(QLatin1String("org.kde.StatusNotifierHost-")))
            continue;
        const QDBusReply<QString> owner = bus->serviceOwner(name);
        if (owner.isValid() && owner.value() == reader)
            return true;
    }
    return false;
}

void TrayHost::ReaderGone(const QString& reader) {
    if (!readers_.remove(reader))
        return;
    if (readerWatcher_)
        readerWatcher_->removeWatchedService(reader);
    if (readers_.isEmpty())
        NoPanelMenuOpen();
    Changed();
}

void TrayHost::ForgetReaders() {
    readers_.clear();
    if (readerWatcher_)
        readerWatcher_->setWatchedServices({});
    NoPanelMenuOpen();
}

void TrayHost::NoPanelMenuOpen() {
    if (menu_ && !MenuOf(*menu_)->isVisible())
        menu_->Closed();
}

void TrayHost::UseXEmbed() {
    if (!visible_ || registered_) {
        Changed();
        return;
    }
    if (!xembed_) {
        xembed_ = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
        xembed_->setToolTip(hint_);
        if (menu_)
            xembed_->setContextMenu(MenuOf(*menu_));
        connect(xembed_.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) { peer_.Activated(reason); });
        // X11 tells when the notification area goes or another comes;
        // the platform's native interface is a QObject that only a
        // private header declares, hence the signal by name.
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            auto* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
            connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this,
                    SLOT(XEmbedTrayChanged()));
        }
    }
    xembed_->show();
    Changed();
}

void TrayHost::Activate() {
    if (!activationToken_.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken_.toUtf8());
    activationToken_.clear();
    component_.DblClick();
    // Qt's Wayland platform takes the token as it fronts the window; on
    // X11 (XWayland) nothing does, and it must not pass to the next
    // program started.
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

void TrayHost::Changed() {
    const bool shown = Shown();
    if (shown == lastShown_)
        return;
    lastShown_ = shown;
    component_.ShownChanged();
}

}  // namespace hm::ui::qt
