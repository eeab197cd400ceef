// What the program hands to the outside world, recorded in place of it; the
// same on every platform.
#pragma once

#include <vector>

#include "ui/dialogs.h"
#include "ui/shellapi.h"

namespace hm::test {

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
