// What the program shows and hands to the outside world, in terms that are
// the same on every platform.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ui/messagebox.h"
#include "ui/shell.h"

namespace hm::test {

// What a group of a list view or a level of a menu shows.
struct Shown {
    std::u16string caption;
    std::vector<std::u16string> entries;
    bool submenu = false;  // menus only: shown as a submenu
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& shown);

// Records what reaches the shell and the message box while it lives.
class Recorder {
  public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    std::vector<ui::ShellRequest> shell;
    std::vector<ui::MessageBoxRequest> boxes;
};

}  // namespace hm::test
