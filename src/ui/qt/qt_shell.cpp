#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QUrl>

#include "ui/qt/qtpeers.h"
#include "ui/shell.h"

namespace hm::ui::qt {

namespace {

// xdg-open gets the text as its one argument; detached, so nothing is left
// to reap.
void StartOpener(const QString& text) {
    QProcess::startDetached(QStringLiteral("xdg-open"), {text});
}

// The desktop's file manager shows the folder; when the service does not
// answer, xdg-open takes over.
void ShowFolder(const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        StartOpener(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [path](QDBusPendingCallWatcher* finished) {
                         if (finished->isError())
                             StartOpener(path);
                         finished->deleteLater();
                     });
}

}  // namespace

}  // namespace hm::ui::qt

namespace hm::ui::platform {

void ShellExecute(const ShellRequest& request) {
    const QString text = qt::Q(request.file);
    if (request.verb == ShellVerb::Explore && text.startsWith(u'/')) {
        qt::ShowFolder(text);
    } else {
        qt::StartOpener(text);
    }
}

}  // namespace hm::ui::platform
