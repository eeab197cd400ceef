// The list view's entries and groups as its peer receives them, on the null
// peers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/form.h"
#include "ui/listview.h"
#include "ui/null/null_peers.h"

namespace {

using namespace hm::ui;
namespace null = hm::ui::null;

// ---- List view ----

class Special : public TListItem {
  public:
    using TListItem::TListItem;
};

TEST(ListView, TheItemClassHookPicksTheClassOfEachNewEntry) {
    TForm form(nullptr);
    auto* list = new TListView(&form);
    list->Columns().Add();
    EXPECT_EQ(typeid(*list->Items().Add()), typeid(TListItem));
    int asked = 0;
    list->OnCreateItemClass = [&](TObject* sender, TListItemClass& itemClass) {
        EXPECT_EQ(sender, list);
        EXPECT_EQ(itemClass, TListItemClass::Of<TListItem>());
        itemClass = TListItemClass::Of<Special>();
        ++asked;
    };
    EXPECT_NE(dynamic_cast<Special*>(list->Items().Add()), nullptr);
    EXPECT_EQ(asked, 1);
}

TEST(ListView, EntriesReachThePeerInTheirGroupsInListOrder) {
    TForm form(nullptr);
    auto* list = new TListView(&form);
    list->SetGroupView(true);
    list->Columns().Add();
    list->Groups().Add()->SetHeader(u"First");
    list->Groups().Add()->SetHeader(u"Second");
    auto add = [&](std::u16string caption, int group) {
        TListItem* item = list->Items().Add();
        item->SetCaption(std::move(caption));
        item->SetGroupID(group);
        return item;
    };
    add(u"a", 1);
    TListItem* b = add(u"b", 0);
    add(u"c", 1);
    b->SetGroupID(1);  // moves to the second group, between a and c
    const std::vector<std::pair<std::u16string, int>> expected = {
        {u"First", -1}, {u"Second", -1}, {u"a", 1}, {u"b", 1}, {u"c", 1}};
    std::vector<std::pair<std::u16string, int>> rows;
    for (const auto& row : null::RowsOf(*list))
        rows.emplace_back(row.caption, row.group);
    EXPECT_EQ(rows, expected);
    b->SetSelected(true);
    EXPECT_EQ(list->Selected(), b);
    int clicks = 0;
    list->OnDblClick = [&](TObject* sender) {
        EXPECT_EQ(sender, list);
        ++clicks;
    };
    list->DblClick();
    EXPECT_EQ(clicks, 1);
}

}  // namespace
