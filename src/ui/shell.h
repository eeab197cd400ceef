// Requests to the desktop shell: explore a target, open a document or address.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/component.h"

namespace hm::ui {

enum class ShellVerb { Explore, Open };

struct ShellRequest {
    TWindowHandle parent = 0;
    ShellVerb verb = ShellVerb::Open;
    // Handed over unchanged: no quoting, trimming or expansion.
    std::u16string file;
};

// Hands the request to the system and returns at once; the result is not
// known and not waited for. On Linux, "explore" asks the desktop's file
// manager service (org.freedesktop.FileManager1) for an absolute path and
// falls back to xdg-open; "open" uses xdg-open. The text is always one
// argument, never passed through a shell.
void ShellExecute(const ShellRequest& request);

// Replaces the hand-over for tests; an empty function puts the real one back.
void SetShellExecuteHook(std::function<void(const ShellRequest&)> hook);

}  // namespace hm::ui
