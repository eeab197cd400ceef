// The toolkit's floor: the least a Qt Widgets program does to show one
// window with one list, here holding the lines of the command file beside
// it read in the plainest way (no file: an empty list), ending the same way
// as the program's probe.
#include <QApplication>
#include <QFile>
#include <QTreeWidget>

#include "idle_probe.h"

int main() {
    static int argc = 1;
    static char name[] = "floor";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QTreeWidget list;
    list.setHeaderHidden(true);
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/ini/command.ini"));
    if (file.open(QIODevice::ReadOnly)) {
        QList<QTreeWidgetItem*> rows;
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (const QString& line : lines)
            rows.append(new QTreeWidgetItem(QStringList(line)));
        list.addTopLevelItems(rows);
    }
    list.resize(417, 299);
    list.setWindowTitle(QStringLiteral("Floor"));
    list.show();
    ReportWhenIdle([] { QApplication::exit(0); });
    return QApplication::exec();
}
