#include "ui/shell.h"

#include "core/seam.h"
#include "ui/platform.h"

namespace hm::ui {

namespace {
Seam<void(const ShellRequest&)> shellExecute(&platform::ShellExecute);
}  // namespace

void ShellExecute(const ShellRequest& request) {
    shellExecute(request);
}

void SetShellExecuteHook(std::function<void(const ShellRequest&)> hook) {
    shellExecute.Replace(std::move(hook));
}

}  // namespace hm::ui
