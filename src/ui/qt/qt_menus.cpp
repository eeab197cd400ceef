#include <QCursor>
#include <algorithm>
#include <iterator>

#include "ui/qt/qtpeers.h"

namespace hm::ui::qt {

QtMenuItemPeer::QtMenuItemPeer(TMenuItem* item) : item_(item) {
    if (!item_) {
        EnsureSubmenu();
        childActionsMade_ = true;
    }
}

QtMenuItemPeer::~QtMenuItemPeer() {
    for (auto* child : children_) {
        if (submenu_ && child->action_)
            submenu_->removeAction(child->action_.get());
    }
    if (action_)
        action_->setMenu(nullptr);
}

QAction* QtMenuItemPeer::Action() {
    if (!action_ && item_) {
        action_ = std::make_unique<QAction>();
        QObject::connect(action_.get(), &QAction::triggered, [this] {
            // An item with children opens its submenu instead.
            if (item_->Count() == 0)
                Guarded(item_, [this] { item_->Click(); });
        });
        action_->setEnabled(enabled_);
        ApplyCaption(Q(item_->Caption()));
        if (submenu_)
            action_->setMenu(submenu_.get());
    }
    return action_.get();
}

QMenu* QtMenuItemPeer::EnsureSubmenu() {
    if (!submenu_) {
        submenu_ = std::make_unique<QMenu>();
        QObject::connect(submenu_.get(), &QMenu::aboutToShow, [this] {
            MakeChildActions();
            Relabel();
        });
        if (action_)
            action_->setMenu(submenu_.get());
    }
    return submenu_.get();
}

void QtMenuItemPeer::MakeChildActions() {
    // A plain entry has no level of its own to fill.
    if (childActionsMade_ || children_.empty())
        return;
    childActionsMade_ = true;
    QList<QAction*> actions;
    actions.reserve(static_cast<qsizetype>(children_.size()));
    for (auto* child : children_)
        actions.append(child->Action());
    EnsureSubmenu()->addActions(actions);
}

void QtMenuItemPeer::MakeAllActions() {
    MakeChildActions();
    for (auto* child : children_)
        child->MakeAllActions();
}

void QtMenuItemPeer::SetPopupMenu(TPopupMenu* menu) {
    popup_ = menu;
    for (auto* child : children_)
        child->SetPopupMenu(menu);
}

void QtMenuItemPeer::ApplyCaption(const QString& text) {
    if (!action_)
        return;
    // As in the platform menus: a caption of exactly "-" is a separator line.
    action_->setSeparator(item_->Caption() == u"-");
    action_->setText(text);
}

void QtMenuItemPeer::SetCaption(std::u16string_view) {
    // The caption stays in the item; an action, if made, shows it now.
    if (action_)
        ApplyCaption(Q(item_->Caption()));
}

void QtMenuItemPeer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (action_)
        action_->setEnabled(enabled);
}

void QtMenuItemPeer::InsertChild(int index, platform::MenuItemPeer& child) {
    auto& peer = static_cast<QtMenuItemPeer&>(child);
    const size_t at = std::min<size_t>(static_cast<size_t>(index), children_.size());
    QMenu* menu = EnsureSubmenu();
    if (childActionsMade_) {
        if (at == children_.size()) {
            menu->addAction(peer.Action());
        } else {
            menu->insertAction(children_[at]->Action(), peer.Action());
        }
    }
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), &peer);
    peer.SetPopupMenu(popup_);
}

void QtMenuItemPeer::RemoveChild(platform::MenuItemPeer& child) {
    auto& peer = static_cast<QtMenuItemPeer&>(child);
    const auto it = std::find(children_.rbegin(), children_.rend(), &peer);
    if (it != children_.rend())
        children_.erase(std::next(it).base());
    if (submenu_ && peer.action_)
        submenu_->removeAction(peer.action_.get());
    peer.popup_ = nullptr;
    // Without children a menu entry is a plain entry again.
    if (children_.empty() && item_) {
        if (action_)
            action_->setMenu(nullptr);
        submenu_.reset();
        childActionsMade_ = false;
    }
}

void QtMenuItemPeer::Relabel() {
    const bool autoKeys = popup_ && popup_->AutoHotkeys() == TMenuAutoFlag::maAutomatic;
    const bool autoLines = popup_ && popup_->AutoLineReduction() == TMenuAutoFlag::maAutomatic;
    std::vector<std::u16string> captions;
    captions.reserve(children_.size());
    for (auto* child : children_) {
        const auto& caption = child->item_->Caption();
        captions.push_back(caption == u"-" ? caption : LiteralCaption(caption));
    }
    const auto shown = autoKeys ? AssignAccessKeys(captions) : captions;
    bool lastWasLine = true;  // a line at the very top is redundant
    QAction* lastLine = nullptr;
    for (size_t i = 0; i < children_.size(); ++i) {
        auto* child = children_[i];
        child->ApplyCaption(Q(shown[i]));
        QAction* action = child->Action();
        if (action->isSeparator()) {
            const bool redundant = autoLines && lastWasLine;
            action->setVisible(!redundant);
            if (!redundant)
                lastLine = action;
            lastWasLine = true;
        } else {
            action->setVisible(true);
            lastWasLine = false;
            lastLine = nullptr;
        }
    }
    // ... and so is one at the very bottom.
    if (autoLines && lastLine)
        lastLine->setVisible(false);
}

QtPopupMenuPeer::QtPopupMenuPeer(TPopupMenu& menu) : root_(nullptr) {
    root_.SetPopupMenu(&menu);
}

void QtPopupMenuPeer::Popup(int x, int y) {
    root_.Submenu()->popup(QPoint(x, y));
}

QMenu* MenuOf(TPopupMenu& menu) {
    return static_cast<QtPopupMenuPeer&>(menu.Peer()).Menu();
}

void MakeMenuActions(TPopupMenu& menu) {
    static_cast<QtMenuItemPeer&>(static_cast<QtPopupMenuPeer&>(menu.Peer()).Root())
        .MakeAllActions();
}

QAction* ActionOf(TMenuItem& item) {
    return static_cast<QtMenuItemPeer&>(item.Peer()).Action();
}

}  // namespace hm::ui::qt

namespace hm::ui::platform {
std::unique_ptr<MenuItemPeer> CreateMenuItemPeer(TMenuItem& item) {
    return std::make_unique<qt::QtMenuItemPeer>(&item);
}
std::unique_ptr<PopupMenuPeer> CreatePopupMenuPeer(TPopupMenu& menu) {
    return std::make_unique<qt::QtPopupMenuPeer>(menu);
}
}  // namespace hm::ui::platform
