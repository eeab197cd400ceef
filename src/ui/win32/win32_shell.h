// The hand-over to the shell, for tests: the call as ShellExecuteW gets it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/win32/win32_api.h"

namespace hm::ui::win32 {

// One call of ShellExecuteW, argument for argument; a null pointer is an
// empty optional.
struct ShellExecuteCall {
    HWND window = nullptr;
    std::wstring operation;
    std::wstring file;
    std::optional<std::wstring> parameters;
    std::optional<std::wstring> directory;
    int showCommand = 0;
};
// Replaces ShellExecuteW itself for tests (the layer's requests still take
// the real road up to the call); an empty function puts it back.
void SetShellExecuteWHook(std::function<void(const ShellExecuteCall&)> hook);

}  // namespace hm::ui::win32
