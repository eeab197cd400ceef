// Message boxes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/component.h"

namespace hm::ui {

enum class TMsgDlgIcon { None, Error, Warning, Information };

struct MessageBoxRequest {
    TWindowHandle owner = 0;
    std::u16string text;
    std::u16string caption;
    TMsgDlgIcon icon = TMsgDlgIcon::None;
};

// Shows a modal box with one OK button and returns when it is dismissed.
void MessageBox(const MessageBoxRequest& request);

// Replaces the box for tests; an empty function puts the real box back.
void SetMessageBoxHook(std::function<void(const MessageBoxRequest&)> hook);

}  // namespace hm::ui
