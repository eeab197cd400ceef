// The list view over Qt: groups, entries and the selection, read back from
// the real tree view.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeView>
#include <string>
#include <vector>

#include "guitest.h"
#include "ui/form.h"
#include "ui/listview.h"
#include "ui/qt/qtpeers.h"

namespace {

using namespace hm::ui;
using hm::test::Shown;

// ---- List view ----

class ListView : public ::testing::Test {
  protected:
    void TearDown() override { delete form_; }
    TForm* form_ = new TForm(nullptr);
    TListView* list_ = [this] {
        auto* list = new TListView(form_);
        list->SetParent(form_);
        list->SetGroupView(true);
        list->SetShowColumnHeaders(false);
        list->Columns().Add();
        return list;
    }();
    TListItem* AddItem(std::u16string caption, int groupId) {
        TListItem* item = list_->Items().Add();
        item->SetCaption(std::move(caption));
        item->SetGroupID(groupId);
        return item;
    }
};

TEST_F(ListView, GroupsAreNumberedInOrderAndEntriesKeepListOrderWithinThem) {
    TListGroup* g0 = list_->Groups().Add();
    g0->SetHeader(u"First");
    TListGroup* g1 = list_->Groups().Add();
    g1->SetHeader(u"Second");
    EXPECT_EQ(g0->GroupID(), 0);
    EXPECT_EQ(g1->GroupID(), 1);
    TListItem* a = AddItem(u"a", 1);
    TListItem* b = list_->Items().Add();
    b->SetCaption(u"b");
    TListItem* c = AddItem(u"c", 1);
    b->SetGroupID(1);  // joins late, still shows between a and c
    AddItem(u"d", 0);
    AddItem(u"nowhere", 7);  // no such group: not shown in group view
    EXPECT_EQ(hm::test::ListContents(*list_),
              (std::vector<Shown>{{u"First", {u"d"}}, {u"Second", {u"a", u"b", u"c"}}}));
    EXPECT_EQ(a->Index(), 0);
    EXPECT_EQ(c->Index(), 2);
}

TEST_F(ListView, SelectedIsTheSelectedEntryOrNone) {
    list_->Groups().Add()->SetHeader(u"G");
    AddItem(u"a", 0);
    TListItem* b = AddItem(u"b", 0);
    EXPECT_EQ(list_->Selected(), nullptr);
    b->SetSelected(true);
    EXPECT_EQ(list_->Selected(), b);
    EXPECT_TRUE(b->Selected());
    b->SetSelected(false);
    EXPECT_EQ(list_->Selected(), nullptr);
    // Group headers cannot be selected.
    QTreeView* tree = hm::ui::qt::WidgetOf(*list_);
    EXPECT_FALSE(tree->model()->index(0, 0).flags() & Qt::ItemIsSelectable);
}

// The same edits give the same rows whether the list is on screen while they
// happen (the view follows each change) or shows only afterwards (the view
// reads the whole list at once); a selected entry keeps its selection when it
// moves to another group, and every group is open.
class ListViewShowing : public ListView, public ::testing::WithParamInterface<bool> {
  protected:
    void ShowForm() {
        QWidget* window = hm::ui::qt::WindowOf(*form_);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
};

TEST_P(ListViewShowing, EditsShowTheSameWhenTheListAppearsBeforeOrAfter) {
    const bool shownFirst = GetParam();
    if (shownFirst)
        ShowForm();
    list_->Groups().Add()->SetHeader(u"First");
    TListItem* a = AddItem(u"a", 0);
    AddItem(u"loose", -1);
    list_->Groups().Add()->SetHeader(u"Second");
    TListItem* b = AddItem(u"b", 1);
    a->SetSelected(true);
    a->SetGroupID(1);  // lands before b: list order
    a->SetCaption(u"a2");
    list_->Groups()[0]->SetHeader(u"Renamed");
    b->SetGroupID(0);
    if (!shownFirst)
        ShowForm();
    EXPECT_EQ(hm::test::ListContents(*list_),
              (std::vector<Shown>{{u"Renamed", {u"b"}}, {u"Second", {u"a2"}}}));
    EXPECT_EQ(list_->Selected(), a);
    QTreeView* tree = hm::ui::qt::WidgetOf(*list_);
    for (int row = 0; row < 2; ++row)
        EXPECT_TRUE(tree->isExpanded(tree->model()->index(row, 0))) << row;
    // Outside group view the entries without a group follow the groups.
    list_->SetGroupView(false);
    EXPECT_EQ(hm::test::ListContents(*list_),
              (std::vector<Shown>{{u"Renamed", {u"b"}}, {u"Second", {u"a2"}}, {u"loose", {}}}));
    list_->SetGroupView(true);
    EXPECT_EQ(hm::test::ListContents(*list_).size(), 2u);
    EXPECT_EQ(list_->Selected(), a);
}

INSTANTIATE_TEST_SUITE_P(BeforeAndAfter, ListViewShowing, ::testing::Bool());

}  // namespace
