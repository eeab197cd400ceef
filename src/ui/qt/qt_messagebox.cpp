// The message box: Qt's, modal to the active window.
#include <QApplication>
#include <QMessageBox>

#include "ui/messagebox.h"
#include "ui/platform.h"
#include "ui/qt/qtpeers.h"

namespace hm::ui::platform {

void ShowMessageBox(const MessageBoxRequest& request) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (request.icon) {
        case TMsgDlgIcon::Error:
            icon = QMessageBox::Critical;
            break;
        case TMsgDlgIcon::Warning:
            icon = QMessageBox::Warning;
            break;
        case TMsgDlgIcon::Information:
            icon = QMessageBox::Information;
            break;
        case TMsgDlgIcon::None:
            break;
    }
    QWidget* owner = QApplication::activeWindow();
    QMessageBox box(icon, qt::Q(request.caption), qt::Q(request.text), QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("hm_messagebox"));
    box.exec();
}

}  // namespace hm::ui::platform
