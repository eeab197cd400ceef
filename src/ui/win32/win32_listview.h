// The list view's control, for the form's routing and for tests.
#pragma once

#include "ui/win32/win32_api.h"

namespace hm::ui {
class TListView;
}  // namespace hm::ui

namespace hm::ui::win32 {

// The SysListView32 control; nullptr until the list is placed on a form.
HWND ListViewWindowOf(TListView& view);

}  // namespace hm::ui::win32
