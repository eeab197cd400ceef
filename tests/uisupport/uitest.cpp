#include "uitest.h"

#include "core/ustring.h"

namespace hm::test {

Recorder::Recorder() {
    ui::SetShellExecuteHook([this](const ui::ShellRequest& r) { shell.push_back(r); });
    ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) { boxes.push_back(r); });
}

Recorder::~Recorder() {
    ui::SetShellExecuteHook(nullptr);
    ui::SetMessageBoxHook(nullptr);
}

std::ostream& operator<<(std::ostream& os, const Shown& shown) {
    os << "{\"" << hm::ToUtf8(shown.caption) << "\"" << (shown.submenu ? " submenu" : "") << ":";
    for (const auto& e : shown.entries)
        os << " \"" << hm::ToUtf8(e) << "\"";
    return os << "}";
}

}  // namespace hm::test
