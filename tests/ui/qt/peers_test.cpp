// The component layer over Qt: ownership, lists, menus, the application
// object's events and error reporting, read back from the real widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "guitest.h"
#include "ui/application.h"
#include "ui/qt/qtpeers.h"

namespace {

using namespace hm::ui;
using hm::test::Shown;

// ---- Ownership ----

TEST(Ownership, FormFreesItsControlsBeforeItsWindow) {
    auto* form = new TForm(nullptr);
    auto* list = new TListView(form);
    list->SetParent(form);
    list->Columns().Add();
    list->Items().Add()->SetCaption(u"x");
    auto* menu = new TPopupMenu(form);
    auto* item = new TMenuItem(menu);
    menu->Items()->Add(item);
    item->Add(new TMenuItem(item));
    new TTrayIcon(form);
    new TApplicationEvents(form);
    delete form;  // must not touch freed widgets (ASan would tell)
    SUCCEED();
}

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

// ---- Application: events and errors ----

class App : public ::testing::Test {
  protected:
    void TearDown() override {
        delete owner_;
        Application->Restore();
    }
    hm::test::Recorder recorder_;
    TComponent* owner_ = new TComponent(nullptr);
};

// An item class that does more on a choice than its handler, as the
// program's entries do (they open their folder), and fails at it.
class FailingItem : public TMenuItem {
  public:
    using TMenuItem::TMenuItem;
    void Click() override {
        TMenuItem::Click();
        throw hm::Exception(u"cannot open");
    }
};

TEST_F(App, AnExceptionFromAMenuCommandIsReportedAndTheProgramGoesOn) {
    auto* menu = new TPopupMenu(owner_);
    auto* item = new TMenuItem(menu);
    menu->Items()->Add(item);
    item->OnClick = [](TObject*) { throw hm::Exception(u"failed"); };
    auto* failing = new FailingItem(menu);
    menu->Items()->Add(failing);
    hm::ui::qt::ActionOf(*item)->trigger();
    hm::ui::qt::ActionOf(*item)->trigger();
    hm::ui::qt::ActionOf(*failing)->trigger();
    ASSERT_EQ(recorder_.boxes.size(), 3u);
    EXPECT_EQ(recorder_.boxes[1].text, u"failed.");
    EXPECT_EQ(recorder_.boxes[2].text, u"cannot open.");
}

// ---- Tray icon ----

// Without a session bus the icon is an XEmbed one.
TEST(TrayIcon, TooltipIsTheTitleCutTo127Characters) {
    if (QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "runs without a session bus";
    const std::u16string saved = Application->Title();
    Application->SetTitle(std::u16string(200, u'x'));
    TTrayIcon icon(nullptr);
    icon.SetVisible(true);
    ASSERT_NE(hm::ui::qt::IconOf(icon), nullptr);
    EXPECT_EQ(hm::ui::qt::IconOf(icon)->toolTip().size(), 127);
    Application->SetTitle(saved);
    TTrayIcon titled(nullptr);
    titled.SetVisible(true);
    EXPECT_EQ(hm::ui::qt::IconOf(titled)->toolTip(), hm::ui::qt::Q(saved));
}

// An XEmbed tray reports clicks and double-clicks as they come.
TEST(TrayIcon, ActivationsReachTheHandlers) {
    TTrayIcon icon(nullptr);
    std::vector<std::string> log;
    icon.OnDblClick = [&](TObject*) { log.push_back("dbl"); };
    icon.OnClick = [&](TObject*) { log.push_back("click"); };
    auto& peer = hm::ui::qt::PeerOf(icon);
    peer.Activated(QSystemTrayIcon::Trigger);
    peer.Activated(QSystemTrayIcon::DoubleClick);
    peer.Activated(QSystemTrayIcon::Context);
    peer.Activated(QSystemTrayIcon::MiddleClick);
    EXPECT_EQ(log, (std::vector<std::string>{"click", "dbl"}));
}

// ---- The application icon ----

// The test program carries the program's icon resource: the window system is
// offered the small images (up to 64 pixels), and a large size is drawn from
// its own image, not scaled up from a small one.
TEST(ApplicationIcon, OffersTheSmallSizesAndDrawsEachSizeFromItsOwnImage) {
    const QIcon icon = QApplication::windowIcon();
    QList<QSize> small;
    for (int side : {HM_ICON_SIZES}) {
        if (side <= 64)
            small.append(QSize(side, side));
    }
    EXPECT_EQ(icon.availableSizes(), small);
    for (int side : {16, 64, 96, 256}) {
        const QImage file(QStringLiteral(HM_ICON_DIR "/hollowmere-%1.png").arg(side));
        ASSERT_FALSE(file.isNull()) << side;
        EXPECT_EQ(icon.pixmap(QSize(side, side))
                      .toImage()
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  file.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << side;
    }
}

}  // namespace

// ---- The window menu ----

class Recording : public TForm {
  public:
    using TForm::TForm;
    void WMSysCommand(unsigned CmdType) override {
        commands.push_back(CmdType);
        if (CmdType != 128)
            TForm::WMSysCommand(CmdType);
    }
    std::vector<unsigned> commands;
};

// Opens the window menu as a right click in the form does, and chooses the
// entry with the text by keyboard.
void ChooseFromWindowMenu(TForm& form, const QString& text) {
    QWidget* window = hm::ui::qt::WindowOf(form);
    QTimer::singleShot(0, [text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                            window->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(window, &event);
}

TEST(WindowMenu, OwnEntriesAndTheSystemsReachWMSysCommand) {
    auto* form = CreateForm<Recording>(nullptr);
    form->SetClientSize(200, 100);
    form->AppendSystemMenu(0, u"");
    form->AppendSystemMenu(128, u"About...");
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(hm::ui::qt::WindowOf(*form)));

    auto menu = hm::ui::qt::SystemMenuOf(*form);
    const auto actions = menu->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_TRUE(actions.at(actions.size() - 2)->isSeparator());
    EXPECT_EQ(actions.back()->text(), QStringLiteral("About..."));
    EXPECT_EQ(hm::ui::qt::SystemCommandOf(actions.back()), 128u);

    ChooseFromWindowMenu(*form, QStringLiteral("About..."));
    ChooseFromWindowMenu(*form, QStringLiteral("最大化(&X)"));
    EXPECT_EQ(form->commands, (std::vector<unsigned>{128, SysCommand::Maximize}));
    EXPECT_EQ(form->WindowState(), TWindowState::wsMaximized);
    delete form;
}
