// The component layer's own rules, on the null peers: the same tests run in
// the Linux build and as a Windows program.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/listview.h"
#include "ui/menus.h"
#include "ui/null/null_peers.h"
#include "ui/trayicon.h"
#include "uitest.h"

namespace {

using namespace hm::ui;
namespace null = hm::ui::null;

// ---- Ownership ----

std::vector<std::string> freed;

class Tracked : public TComponent {
  public:
    Tracked(TComponent* owner, std::string name) : TComponent(owner), name_(std::move(name)) {}
    ~Tracked() override { freed.push_back(name_); }

  private:
    std::string name_;
};

TEST(Ownership, OwnerFreesWhatItOwnsInReverseOrder) {
    freed.clear();
    auto* root = new Tracked(nullptr, "root");
    auto* a = new Tracked(root, "a");
    new Tracked(a, "a1");
    new Tracked(root, "b");
    auto* c = new Tracked(root, "c");
    delete c;  // goes early and leaves its owner
    EXPECT_EQ(root->ComponentCount(), 2);
    delete root;
    EXPECT_EQ(freed, (std::vector<std::string>{"c", "root", "b", "a", "a1"}));
}

TEST(Ownership, ChildMenuItemsKeepTheirOwnerWhenTheirParentGoes) {
    auto* owner = new TComponent(nullptr);
    auto* other = new TComponent(nullptr);
    auto* menu = new TPopupMenu(owner);
    auto* parent = new TMenuItem(menu);
    menu->Items()->Add(parent);
    auto* child = new TMenuItem(other);  // owned elsewhere
    parent->Add(child);
    EXPECT_EQ(null::CaptionsOf(*parent).size(), 1u);
    delete parent;
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_EQ(menu->Items()->Count(), 0);
    EXPECT_TRUE(null::CaptionsOf(*menu).empty());
    delete other;
    delete owner;
}

// ---- Menus ----

// The one rule that every platform's menus and the tray's D-Bus menu show a
// level by: what shows ("|" a line), with which key marks.
TEST(Menus, ShowMenuLevelTable) {
    struct Case {
        std::vector<std::u16string> captions;
        bool automatic;
        std::vector<std::u16string> shown;
    };
    const std::vector<Case> cases = {
        {{}, true, {}},
        {{u"-"}, true, {}},
        {{u"-", u"-", u"Open", u"-", u"-", u"Save", u"-"}, true, {u"&Open", u"|", u"&Save"}},
        {{u"-", u"Open", u"-"}, false, {u"|", u"Open", u"|"}},
        {{u"Open", u"open", u"OPEN", u"123"}, true, {u"&Open", u"o&pen", u"OP&EN", u"&123"}},
        {{u"x & y", u"&&", u"_a_", u"日本語"}, true, {u"&x && y", u"&&&&", u"_&a_", u"日本語"}},
        {{u"x & y", u"-"}, false, {u"x && y", u"|"}},
    };
    for (const auto& c : cases) {
        TPopupMenu menu(nullptr);
        const auto flag = c.automatic ? TMenuAutoFlag::maAutomatic : TMenuAutoFlag::maManual;
        menu.SetAutoHotkeys(flag);
        menu.SetAutoLineReduction(flag);
        for (const auto& caption : c.captions) {
            auto* item = new TMenuItem(&menu);
            item->SetCaption(caption);
            menu.Items()->Add(item);
        }
        std::vector<std::u16string> shown;
        for (const auto& entry : ShowMenuLevel(*menu.Items(), &menu)) {
            if (entry.visible)
                shown.push_back(entry.separator ? u"|" : entry.caption);
        }
        EXPECT_EQ(shown, c.shown) << c.captions.size() << " captions";
    }
}

TEST(AccessKeys, AssignsTheFirstFreeLetterOrDigit) {
    struct Case {
        std::vector<std::u16string> in;
        std::vector<std::u16string> out;
    };
    const std::vector<Case> cases = {
        {{u"Alpha", u"Apple", u"aardvark"}, {u"&Alpha", u"A&pple", u"aa&rdvark"}},
        {{u"1st", u"2nd"}, {u"&1st", u"&2nd"}},
        {{u"x && y", u"X"}, {u"&x && y", u"X"}},  // "&&" is a literal "&"
        {{u"&Bee", u"bee"}, {u"&Bee", u"b&ee"}},  // taken keys are known up front
        {{u"ホーム - /home", u"-"}, {u"ホーム - /&home", u"-"}},
        {{u"", u"%s"}, {u"", u"%&s"}},
        {{u"ab", u"ab", u"ab"}, {u"&ab", u"a&b", u"ab"}},  // nothing left for the third
    };
    for (const auto& c : cases)
        EXPECT_EQ(AssignAccessKeys(c.in), c.out);
}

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

// ---- The application: minimise, restore and errors ----

class App : public ::testing::Test {
  protected:
    void TearDown() override {
        delete owner_;
        Application->Restore();
        null::SetTrayShown(true);
    }
    hm::test::Recorder recorder_;
    TComponent* owner_ = new TComponent(nullptr);
};

TEST_F(App, MinimiseAndRestoreFireOnceForEveryEventsComponentWhenATrayCanRestore) {
    auto* icon = new TTrayIcon(owner_);
    icon->SetVisible(true);
    auto* form = new TForm(owner_);
    form->Show();
    std::vector<std::string> log;
    auto* e1 = new TApplicationEvents(owner_);
    auto* e2 = new TApplicationEvents(owner_);
    e1->OnMinimize = [&](TObject* s) { log.push_back(s == e1 ? "min1" : "?"); };
    e2->OnMinimize = [&](TObject*) {
        log.push_back("min2");
        throw hm::Exception(u"boom");
    };
    e1->OnRestore = [&](TObject*) { log.push_back("res1"); };
    e2->OnRestore = [&](TObject*) { log.push_back("res2"); };

    Application->Restore();  // not minimised: nothing
    Application->Minimize();
    Application->Minimize();  // already minimised: nothing
    EXPECT_TRUE(Application->Minimized());
    EXPECT_EQ(null::StateOf(*form).state, TWindowState::wsMinimized);
    Application->Restore();
    EXPECT_FALSE(Application->Minimized());
    EXPECT_EQ(null::StateOf(*form).state, TWindowState::wsNormal);
    EXPECT_EQ(log, (std::vector<std::string>{"min1", "min2", "res1", "res2"}));
    ASSERT_EQ(recorder_.boxes.size(), 1u);
    EXPECT_EQ(recorder_.boxes[0].text, u"boom.");
}

TEST_F(App, WithoutAShownIconTheWindowsOnlyMinimiseAndComeBackWhenTheIconGoes) {
    auto* icon = new TTrayIcon(owner_);
    auto* events = new TApplicationEvents(owner_);
    int minimised = 0;
    int restored = 0;
    events->OnMinimize = [&](TObject*) { ++minimised; };
    events->OnRestore = [&](TObject*) { ++restored; };

    null::SetTrayShown(false);
    icon->SetVisible(true);
    Application->Minimize();  // nothing could bring hidden windows back
    EXPECT_EQ(minimised, 0);
    Application->Restore();

    null::SetTrayShown(true);
    Application->Minimize();  // hidden to the tray
    EXPECT_EQ(minimised, 1);
    null::SetTrayShown(false);  // the panel goes: the windows come back
    EXPECT_FALSE(Application->Minimized());
    EXPECT_EQ(restored, 2);
}

TEST_F(App, HandleExceptionShowsTheMessageWithTheFullStopRule) {
    struct Case {
        std::function<void()> raise;
        std::optional<std::u16string> shown;  // nullopt: no box
    };
    auto inner = std::make_shared<hm::Exception>(u"内側のエラー");
    const std::vector<Case> cases = {
        {[] { throw hm::EAbort(u"quiet"); }, std::nullopt},
        {[] { throw hm::Exception(u"読めません。"); }, u"読めません。."},
        {[] { throw hm::Exception(u"Done."); }, u"Done."},
        {[] { throw hm::Exception(u"Oops!"); }, u"Oops!"},
        {[] { throw hm::Exception(u"code 42"); }, u"code 42."},
        {[inner] { throw hm::Exception(u"outer", inner); }, u"内側のエラー."},
        {[] { throw std::runtime_error("plain"); }, u"plain."},
    };
    for (const auto& c : cases) {
        recorder_.boxes.clear();
        try {
            c.raise();
        } catch (...) {
            Application->HandleException(nullptr);
        }
        if (!c.shown) {
            EXPECT_TRUE(recorder_.boxes.empty());
            continue;
        }
        ASSERT_EQ(recorder_.boxes.size(), 1u);
        EXPECT_EQ(recorder_.boxes[0].text, *c.shown);
        EXPECT_EQ(recorder_.boxes[0].caption, u"Hollowmere");
        EXPECT_EQ(recorder_.boxes[0].icon, TMsgDlgIcon::Error);
    }
}

// What a peer reports runs the handler under the application's handling: the
// error is shown and the program goes on.
TEST_F(App, AnExceptionFromAHandlerIsReportedAndTheProgramGoesOn) {
    auto* menu = new TPopupMenu(owner_);
    auto* item = new TMenuItem(menu);
    menu->Items()->Add(item);
    item->OnClick = [](TObject*) { throw hm::Exception(u"failed"); };
    auto* icon = new TTrayIcon(owner_);
    icon->OnDblClick = [](TObject*) { throw hm::Exception(u"icon"); };
    auto* form = new TForm(owner_);
    auto* button = new TButton(form);
    button->SetParent(form);
    button->OnClick = [](TObject*) { throw std::runtime_error("button"); };
    // An item class that does more on a choice than its handler, as the
    // program's entries do, and fails at it.
    struct FailingItem : TMenuItem {
        using TMenuItem::TMenuItem;
        void Click() override {
            TMenuItem::Click();
            throw hm::Exception(u"override");
        }
    };
    auto* failing = new FailingItem(menu);
    menu->Items()->Add(failing);
    item->Choose();
    item->Choose();
    icon->DblClick();
    button->Click();
    failing->Choose();
    ASSERT_EQ(recorder_.boxes.size(), 5u);
    EXPECT_EQ(recorder_.boxes[1].text, u"failed.");
    EXPECT_EQ(recorder_.boxes[2].text, u"icon.");
    EXPECT_EQ(recorder_.boxes[3].text, u"button.");
    EXPECT_EQ(recorder_.boxes[4].text, u"override.");
}

TEST_F(App, ACreationHandlerThatThrowsIsReportedAndCreationCompletes) {
    struct Failing : TForm {
        explicit Failing(TComponent* owner) : TForm(owner) {
            OnCreate = [this](TObject*) {
                SetCaption(u"set before the failure");
                throw hm::EFOpenError(u"cannot open");
            };
        }
    };
    auto* form = CreateForm<Failing>(owner_);
    ASSERT_EQ(recorder_.boxes.size(), 1u);
    EXPECT_EQ(recorder_.boxes[0].text, u"cannot open.");
    EXPECT_EQ(form->Caption(), u"set before the failure");
    EXPECT_EQ(null::StateOf(*form).caption, u"set before the failure");
}

TEST(TrayIcon, TooltipIsTheTitleCutTo127Characters) {
    const std::u16string saved = Application->Title();
    Application->SetTitle(std::u16string(200, u'x'));
    TTrayIcon icon(nullptr);
    EXPECT_EQ(null::HintOf(icon).size(), 127u);
    Application->SetTitle(saved);
    TTrayIcon titled(nullptr);
    EXPECT_EQ(null::HintOf(titled), saved);
    titled.SetHint(u"own");
    EXPECT_EQ(null::HintOf(titled), u"own");
}

// ---- Modal forms ----

class Modal : public ::testing::Test {
  protected:
    void SetUp() override {
        main_->Show();
        dialog_->SetBorderStyle(TFormBorderStyle::bsDialog);
        ok_->SetParent(dialog_);
        ok_->SetDefault(true);
        ok_->SetModalResult(mrOk);
    }
    void TearDown() override {
        null::SetModalAction(nullptr);
        delete dialog_;
        delete main_;
    }
    TModalResult RunModal(std::function<void()> whileOpen) {
        null::SetModalAction([whileOpen = std::move(whileOpen)](TForm&) { whileOpen(); });
        return dialog_->ShowModal();
    }
    TForm* main_ = CreateForm<TForm>(nullptr);
    TForm* dialog_ = CreateForm<TForm>(nullptr);
    TButton* ok_ = new TButton(dialog_);
};

TEST_F(Modal, OtherVisibleFormsAreDisabledWhileItIsOpenAndTheActiveOneComesBack) {
    TForm* hidden = CreateForm<TForm>(main_);
    TForm* alreadyDisabled = CreateForm<TForm>(main_);
    alreadyDisabled->Show();
    alreadyDisabled->SetEnabled(false);
    main_->Show();
    ASSERT_TRUE(null::StateOf(*main_).active);
    const auto result = RunModal([&] {
        EXPECT_TRUE(dialog_->Visible());
        EXPECT_TRUE(dialog_->Modal());
        EXPECT_FALSE(main_->Enabled());
        EXPECT_TRUE(hidden->Enabled());
        EXPECT_TRUE(dialog_->Enabled());
        ok_->Click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_FALSE(dialog_->Visible());
    EXPECT_FALSE(dialog_->Modal());
    EXPECT_TRUE(main_->Enabled());
    EXPECT_TRUE(null::StateOf(*main_).active);
    EXPECT_FALSE(alreadyDisabled->Enabled()) << "left as it was";
}

TEST_F(Modal, DialogKeysPressTheDefaultAndTheCancelButton) {
    struct Case {
        const char* what;
        TDialogKey key;
        bool withCancel;
        TModalResult result;
    };
    const std::vector<Case> cases = {
        {"Enter", TDialogKey::Enter, false, mrOk},
        {"Escape without a cancel button: the loop ends as the application quits",
         TDialogKey::Escape, false, mrCancel},
        {"Escape with a cancel button", TDialogKey::Escape, true, mrCancel},
    };
    for (const auto& c : cases) {
        TButton* cancel = nullptr;
        if (c.withCancel) {
            cancel = new TButton(dialog_);
            cancel->SetParent(dialog_);
            cancel->SetCancel(true);
            cancel->SetModalResult(mrCancel);
        }
        bool taken = false;
        EXPECT_EQ(RunModal([&] { taken = dialog_->DialogKey(c.key); }), c.result) << c.what;
        EXPECT_EQ(taken, c.key == TDialogKey::Enter || c.withCancel) << c.what;
        delete cancel;
    }
}

TEST_F(Modal, TheCloseBoxCancelsAndTheFormCanBeShownAgain) {
    EXPECT_EQ(RunModal([&] { dialog_->SystemCommand(SysCommand::Close); }), mrCancel);
    EXPECT_FALSE(dialog_->Visible());
    EXPECT_EQ(RunModal([&] { dialog_->DialogKey(TDialogKey::Enter); }), mrOk);
    EXPECT_EQ(null::StateOf(*dialog_).modalLoops, 2);
}

TEST_F(Modal, AVisibleFormCannotBeMadeModal) {
    dialog_->Show();
    EXPECT_THROW(dialog_->ShowModal(), hm::Exception);
    EXPECT_TRUE(main_->Enabled());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    hm::ui::TApplication application;
    hm::ui::Application->SetTitle(u"Hollowmere");
    return RUN_ALL_TESTS();
}
