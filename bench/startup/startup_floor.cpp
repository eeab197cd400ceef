// The toolkit's floor: the least a Qt Widgets program does to show one
// window with one list, here holding the lines of the command file beside
// it read in the plainest way (no file: an empty list), ending the same way
// as the program's probe. Built with HM_FLOOR_TRAY it also shows Qt's own
// tray icon with a menu of the same lines: with a StatusNotifierItem watcher
// on the bus, Qt serves the item and its menu over D-Bus itself.
#include <QApplication>
#include <QFile>
#include <QTreeWidget>
#ifdef HM_FLOOR_TRAY
#include <QIcon>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#endif

#include "idle_probe.h"

int main() {
    static int argc = 1;
    static char name[] = "floor";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QTreeWidget list;
    list.setHeaderHidden(true);
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/ini/command.ini"));
    QStringList lines;
    if (file.open(QIODevice::ReadOnly)) {
        QList<QTreeWidgetItem*> rows;
        lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (const QString& line : lines)
            rows.append(new QTreeWidgetItem(QStringList(line)));
        list.addTopLevelItems(rows);
    }
#ifdef HM_FLOOR_TRAY
    // One submenu per hundred lines, as the catalogue's groups.
    QMenu menu;
    QMenu* submenu = nullptr;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i % 100 == 0)
            submenu = menu.addMenu(lines[i]);
        submenu->addAction(lines[i]);
    }
    QSystemTrayIcon tray(QIcon(QStringLiteral(":/icons/hollowmere.png")));
    if (tray.icon().isNull())
        tray.setIcon(QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    tray.setContextMenu(&menu);
    tray.show();
#endif
    list.resize(417, 299);
    list.setWindowTitle(QStringLiteral("Floor"));
    list.show();
    ReportWhenIdle([] { QApplication::exit(0); });
    return QApplication::exec();
}
