#include "ui/messagebox.h"

#include "core/seam.h"
#include "ui/application.h"
#include "ui/platform.h"

namespace hm::ui {

namespace {
Seam<void(const MessageBoxRequest&)> messageBox(&platform::ShowMessageBox);
}  // namespace

void MessageBox(const MessageBoxRequest& request) {
    const TBusyScope busy;
    messageBox(request);
}

void SetMessageBoxHook(std::function<void(const MessageBoxRequest&)> hook) {
    messageBox.Replace(std::move(hook));
}

}  // namespace hm::ui
