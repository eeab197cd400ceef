#include "recorder.h"

namespace hm::test {

Recorder::Recorder() {
    ui::SetShellExecuteHook([this](const ui::ShellRequest& r) { shell.push_back(r); });
    ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) { boxes.push_back(r); });
}

Recorder::~Recorder() {
    ui::SetShellExecuteHook(nullptr);
    ui::SetMessageBoxHook(nullptr);
}

}  // namespace hm::test
