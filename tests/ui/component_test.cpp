// Ownership among components, on the null peers (as every test here: built
// and run on Linux and as a Windows program).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/component.h"
#include "ui/menus.h"
#include "ui/null/null_peers.h"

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

}  // namespace
