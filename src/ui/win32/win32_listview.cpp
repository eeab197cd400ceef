// Placeholder list view peer.
#include "ui/comctrls.h"
#include "ui/platform.h"
#include "ui/win32/win32util.h"

namespace hm::ui::win32 {

namespace {

class Win32ListViewPeer : public platform::ListViewPeer {
  public:
    void SetParentForm(TForm*) override {}
    void SetBounds(int, int, int, int) override {}
    void SetAlignClient(bool) override {}
    void SetShowColumnHeaders(bool) override {}
    void SetGroupView(bool) override {}
    void SetColumnCount(int) override {}
    void SetColumnWidth(int, int) override {}
    void AddGroup(int, std::u16string_view) override {}
    void SetGroupHeader(int, std::u16string_view) override {}
    void AddItem(int) override {}
    void SetItemCaption(int, std::u16string_view) override {}
    void SetItemGroup(int, int) override {}
    int SelectedIndex() override { return -1; }
    void SetSelectedIndex(int) override {}
};

}  // namespace

}  // namespace hm::ui::win32

namespace hm::ui::platform {

std::unique_ptr<ListViewPeer> CreateListViewPeer(TListView&) {
    return std::make_unique<win32::Win32ListViewPeer>();
}

}  // namespace hm::ui::platform
