// The toolkit's floor: the least a Qt Widgets program does to show one
// window with one list, ending the same way as the program's probe.
#include <QApplication>
#include <QTreeWidget>

#include "idle_probe.h"

int main() {
    static int argc = 1;
    static char name[] = "floor";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QTreeWidget list;
    list.setHeaderHidden(true);
    list.resize(417, 299);
    list.setWindowTitle(QStringLiteral("Floor"));
    list.show();
    ReportWhenIdle([] { QApplication::exit(0); });
    return QApplication::exec();
}
