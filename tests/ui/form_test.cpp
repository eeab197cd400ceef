// Modal forms on the null peers: the other forms disabled meanwhile, the
// dialog keys, the close box.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/exceptions.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/null/null_peers.h"

namespace {

using namespace hm::ui;
namespace null = hm::ui::null;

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
