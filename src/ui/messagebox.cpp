#include "ui/messagebox.h"

#include "ui/platform.h"

namespace hm::ui {

namespace {
std::function<void(const MessageBoxRequest&)>& MessageBoxHook() {
    static std::function<void(const MessageBoxRequest&)> hook;
    return hook;
}
}  // namespace

void MessageBox(const MessageBoxRequest& request) {
    if (MessageBoxHook()) {
        MessageBoxHook()(request);
    } else {
        platform::ShowMessageBox(request);
    }
}

void SetMessageBoxHook(std::function<void(const MessageBoxRequest&)> hook) {
    MessageBoxHook() = std::move(hook);
}

}  // namespace hm::ui
