#include <QHeaderView>
#include <QMouseEvent>

#include "ui/qt/qtpeers.h"

namespace hm::ui::qt {

namespace {
// An entry's index in the list rides in its item type, which costs nothing
// to store; group headers have the plain type.
constexpr int kEntryType = QTreeWidgetItem::UserType;
int EntryIndex(const QTreeWidgetItem* item) {
    return item->type() >= kEntryType ? item->type() - kEntryType : -1;
}
}  // namespace

// Groups are top-level rows spanning the list, entries are their children.
class ListWidget : public QTreeWidget {
  public:
    explicit ListWidget(TListView& view) : view_(view) {
        setRootIsDecorated(false);
        setItemsExpandable(false);
        setExpandsOnDoubleClick(false);
        // Group headers and entries share one font size: one row measured
        // serves for all, however long the catalogue.
        setUniformRowHeights(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSortingEnabled(false);
        setIndentation(12);
        setColumnCount(1);
        header()->setStretchLastSection(false);
        setAccessibleName(QStringLiteral("ListViewCommands"));
    }

  protected:
    // Groups are always open. Opening each as it comes costs a layout of the
    // whole list per group, so a hidden list opens them all at once when it
    // is first shown.
    void rowsInserted(const QModelIndex& parent, int start, int end) override {
        QTreeWidget::rowsInserted(parent, start, end);
        if (parent.isValid())
            return;
        if (!isVisible()) {
            expandPending_ = true;
            return;
        }
        for (int row = start; row <= end; ++row)
            expand(model()->index(row, 0));
    }

    void showEvent(QShowEvent* event) override {
        if (expandPending_) {
            expandPending_ = false;
            expandAll();
        }
        QTreeWidget::showEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QTreeWidget::mouseDoubleClickEvent(event);
        if (event->button() == Qt::LeftButton) {
            Guarded(&view_, [&] {
                if (view_.OnDblClick)
                    view_.OnDblClick(&view_);
            });
        }
    }

  private:
    TListView& view_;
    bool expandPending_ = false;
};

QtListViewPeer::QtListViewPeer(TListView& view) : view_(view), widget_(new ListWidget(view)) {}

QtListViewPeer::~QtListViewPeer() {
    // Entries waiting outside the tree are the peer's own.
    for (size_t i = 0; i < items_.size(); ++i) {
        if (groupView_ && itemGroup_[i] < 0)
            delete items_[i];
    }
    // The widget is gone already when its window went first.
    delete widget_.data();
}

QTreeWidget* QtListViewPeer::Widget() const {
    return widget_.data();
}

void QtListViewPeer::SetParentForm(TForm* form) {
    widget_->setParent(form ? WindowOf(*form) : nullptr);
    if (form && alignClient_)
        widget_->setGeometry(WindowOf(*form)->rect());
    if (form)
        widget_->show();
}

void QtListViewPeer::SetBounds(int left, int top, int width, int height) {
    if (!alignClient_)
        widget_->setGeometry(left, top, width, height);
}

void QtListViewPeer::SetAlignClient(bool client) {
    alignClient_ = client;
    widget_->setProperty("hm_alclient", client);
    if (client && widget_->parentWidget())
        widget_->setGeometry(widget_->parentWidget()->rect());
}

void QtListViewPeer::SetShowColumnHeaders(bool show) {
    widget_->setHeaderHidden(!show);
}

void QtListViewPeer::SetGroupView(bool on) {
    if (groupView_ == on)
        return;
    groupView_ = on;
    // Entries without a group leave the tree in group view, and come back.
    for (size_t i = 0; i < items_.size(); ++i) {
        if (itemGroup_[i] >= 0)
            continue;
        if (on) {
            widget_->takeTopLevelItem(widget_->indexOfTopLevelItem(items_[i]));
        } else {
            widget_->addTopLevelItem(items_[i]);
        }
    }
}

void QtListViewPeer::SetColumnCount(int count) {
    widget_->setColumnCount(std::max(count, 1));
}

void QtListViewPeer::SetColumnWidth(int column, int width) {
    if (width == -2 && column == widget_->columnCount() - 1) {
        // The last column fills the rest of the list's client width, with or
        // without a vertical scroll bar.
        widget_->header()->setStretchLastSection(true);
        return;
    }
    widget_->header()->setStretchLastSection(false);
    if (width >= 0) {
        widget_->setColumnWidth(column, width);
    } else {
        widget_->resizeColumnToContents(column);
    }
}

void QtListViewPeer::AddGroup(int groupIndex, std::u16string_view header) {
    auto* group = new QTreeWidgetItem();
    group->setFlags(Qt::ItemIsEnabled);
    group->setText(0, Q(header));
    QFont font = widget_->font();
    font.setBold(true);
    group->setFont(0, font);
    group->setForeground(0, widget_->palette().brush(QPalette::Link));
    // Groups come first, in their order, before any entry that belongs to
    // none.
    const int position = groupIndex;
    widget_->insertTopLevelItem(position, group);
    groups_.insert(groups_.begin() + groupIndex, group);
}

void QtListViewPeer::SetGroupHeader(int groupIndex, std::u16string_view header) {
    groups_.at(static_cast<size_t>(groupIndex))->setText(0, Q(header));
}

void QtListViewPeer::AddItem(int itemIndex) {
    auto* item = new QTreeWidgetItem(kEntryType + itemIndex);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // In group view an entry without a group is not shown: it waits outside
    // the tree until it gets one, which also spares the tree a move.
    if (!groupView_)
        widget_->addTopLevelItem(item);
    items_.push_back(item);
    itemGroup_.push_back(-1);
}

void QtListViewPeer::SetItemCaption(int itemIndex, std::u16string_view caption) {
    items_.at(static_cast<size_t>(itemIndex))->setText(0, Q(caption));
}

void QtListViewPeer::SetItemGroup(int itemIndex, int groupIndex) {
    const auto index = static_cast<size_t>(itemIndex);
    QTreeWidgetItem* item = items_.at(index);
    if (itemGroup_[index] == groupIndex)
        return;
    const bool wasSelected = item->treeWidget() && item->isSelected();
    if (QTreeWidgetItem* parent = item->parent()) {
        parent->removeChild(item);
    } else if (item->treeWidget()) {
        widget_->takeTopLevelItem(widget_->indexOfTopLevelItem(item));
    }
    itemGroup_[index] = groupIndex;
    if (groupIndex < 0) {
        if (!groupView_)
            widget_->addTopLevelItem(item);
    } else {
        // Within a group, entries keep the list's order.
        QTreeWidgetItem* group = groups_.at(static_cast<size_t>(groupIndex));
        int position = group->childCount();
        while (position > 0 && EntryIndex(group->child(position - 1)) > itemIndex) {
            --position;
        }
        group->insertChild(position, item);
    }
    if (wasSelected && item->treeWidget())
        item->setSelected(true);
}

int QtListViewPeer::SelectedIndex() {
    // The first selected entry in the list's own order.
    int best = -1;
    for (QTreeWidgetItem* item : widget_->selectedItems()) {
        const int index = EntryIndex(item);
        if (index < 0)
            continue;
        if (best < 0 || index < best)
            best = index;
    }
    return best;
}

void QtListViewPeer::SetSelectedIndex(int itemIndex) {
    widget_->clearSelection();
    if (itemIndex >= 0) {
        QTreeWidgetItem* item = items_.at(static_cast<size_t>(itemIndex));
        if (!item->treeWidget())
            return;  // not shown, so not selectable
        item->setSelected(true);
        widget_->setCurrentItem(item);
    }
}

QTreeWidget* WidgetOf(TListView& view) {
    return static_cast<QtListViewPeer&>(view.Peer()).Widget();
}

}  // namespace hm::ui::qt

namespace hm::ui::platform {
std::unique_ptr<ListViewPeer> CreateListViewPeer(TListView& view) {
    return std::make_unique<qt::QtListViewPeer>(view);
}
}  // namespace hm::ui::platform
