#include "ui/classes.h"

#include <algorithm>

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
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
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
