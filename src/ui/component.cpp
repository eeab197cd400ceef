#include "ui/component.h"

#include <algorithm>
#include <iterator>

namespace hm::ui {

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
    if (owner_) {
        owner_->components_.push_back(this);
        owner_->Notification(this, TOperation::opInsert);
    }
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner_) {
        // Owners free from the back, so the search starts there.
        auto& siblings = owner_->components_;
        const auto it = std::find(siblings.rbegin(), siblings.rend(), this);
        if (it != siblings.rend())
            siblings.erase(std::next(it).base());
        owner_->Notification(this, TOperation::opRemove);
    }
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        // The component takes itself out of the list as it goes.
        delete components_.back();
    }
}

void TComponent::Notification(TComponent*, TOperation) {}

}  // namespace hm::ui
