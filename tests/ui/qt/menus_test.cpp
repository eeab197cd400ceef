// Pop-up menus over Qt: submenus, choices, and what a level shows when it
// opens, read back from the real menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QString>
#include <string>
#include <vector>

#include "guitest.h"
#include "ui/menus.h"
#include "ui/qt/qtpeers.h"

namespace {

using namespace hm::ui;

// ---- Menus ----

class Menus : public ::testing::Test {
  protected:
    void TearDown() override { delete owner_; }
    TComponent* owner_ = new TComponent(nullptr);
    TPopupMenu* menu_ = new TPopupMenu(owner_);
    QMenu* QtMenu() { return hm::ui::qt::MenuOf(*menu_); }
    TMenuItem* Add(TMenuItem* parent, std::u16string caption) {
        auto* item = new TMenuItem(menu_);
        item->SetCaption(std::move(caption));
        parent->Add(item);
        return item;
    }
    void Open(QMenu* menu) {
        menu->popup(QPoint(5, 5));
        ASSERT_TRUE(hm::test::WaitFor([&] { return menu->isVisible(); }));
    }
    std::vector<QString> VisibleTexts(QMenu* menu) {
        std::vector<QString> texts;
        for (QAction* a : menu->actions()) {
            if (a->isVisible())
                texts.push_back(a->isSeparator() ? QStringLiteral("|") : a->text());
        }
        return texts;
    }
};

TEST_F(Menus, AnItemIsASubmenuExactlyWhileItHasChildren) {
    TMenuItem* section = Add(menu_->Items(), u"Section");
    QAction* action = hm::ui::qt::ActionOf(*section);
    EXPECT_EQ(action->menu(), nullptr);
    TMenuItem* child = Add(section, u"Child");
    ASSERT_NE(action->menu(), nullptr);
    hm::ui::qt::MakeMenuActions(*menu_);
    EXPECT_EQ(action->menu()->actions().at(0), hm::ui::qt::ActionOf(*child));
    delete child;
    EXPECT_EQ(section->Count(), 0);
    EXPECT_EQ(action->menu(), nullptr);
}

TEST_F(Menus, ChoosingALeafCallsClickAndABranchDoesNot) {
    int clicks = 0;
    TMenuItem* branch = Add(menu_->Items(), u"Branch");
    TMenuItem* leaf = Add(branch, u"Leaf");
    leaf->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, leaf);
        ++clicks;
    };
    branch->OnClick = [&](TObject*) { ADD_FAILURE() << "a submenu only opens"; };
    hm::ui::qt::ActionOf(*branch)->trigger();
    hm::ui::qt::ActionOf(*leaf)->trigger();
    EXPECT_EQ(clicks, 1);
}

TEST_F(Menus, AccessKeysAndRedundantLinesWhenALevelOpens) {
    for (auto caption : {u"-", u"Open", u"A&B", u"-", u"-", u"Options", u"日本語", u"-"}) {
        Add(menu_->Items(), caption);
    }
    Open(QtMenu());
    // An "&" in a caption is text, not a key mark; every entry gets the first
    // free letter.
    EXPECT_EQ(VisibleTexts(QtMenu()),
              (std::vector<QString>{"&Open", "&A&&B", "|", "O&ptions", "日本語"}));
    QtMenu()->hide();
    EXPECT_EQ(menu_->Items()->Items(1)->Caption(), u"Open");
}

TEST_F(Menus, ManualSettingsLeaveCaptionsAndLinesAlone) {
    menu_->SetAutoHotkeys(TMenuAutoFlag::maManual);
    menu_->SetAutoLineReduction(TMenuAutoFlag::maManual);
    for (auto caption : {u"-", u"Open", u"-"})
        Add(menu_->Items(), caption);
    Open(QtMenu());
    EXPECT_EQ(VisibleTexts(QtMenu()), (std::vector<QString>{"|", "Open", "|"}));
    QtMenu()->hide();
}

}  // namespace
