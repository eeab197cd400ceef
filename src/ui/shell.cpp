#include "ui/shell.h"

#include "ui/platform.h"

namespace hm::ui {

namespace {
std::function<void(const ShellRequest&)>& Hook() {
    static std::function<void(const ShellRequest&)> hook;
    return hook;
}
}  // namespace

void ShellExecute(const ShellRequest& request) {
    if (Hook()) {
        Hook()(request);
    } else {
        platform::ShellExecute(request);
    }
}

void SetShellExecuteHook(std::function<void(const ShellRequest&)> hook) {
    Hook() = std::move(hook);
}

}  // namespace hm::ui
