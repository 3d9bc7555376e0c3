/*
 * Sizes the columns of tree widgets in two separate ways. FitColumnsToCells widens columns once
 * per call, while KeepTreeWideEnough attaches a keeper object that follows the tree's signals and
 * resizes and holds column 0 at the widest row seen or the viewport's width, whichever is larger.
 */
#include "platform/ui/column_widths.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVariant>

#include <algorithm>

namespace vu::ui {
namespace {

// What a row needs beside its text: the focus frame and a little air.
constexpr int kRowMargin = 12;

int Depth(const QTreeWidgetItem* item) {
  int d = 0;
  for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++d;
  return d;
}

int RowWidth(const QTreeWidget* tree, const QTreeWidgetItem* item) {
  // A decorated root indents the top level too, so a child of a top-level item then counts two
  // levels.
  const int levels = Depth(item) + (tree->rootIsDecorated() ? 1 : 0);
  return levels * tree->indentation() + tree->fontMetrics().horizontalAdvance(item->text(0)) + kRowMargin;
}

constexpr const char* kName = "vuTreeWidthKeeper";

// The tree owns its keeper as a child object. The widest row only grows until the model is reset;
// removing or collapsing rows does not lower it.
class TreeWidthKeeper : public QObject {
 public:
  explicit TreeWidthKeeper(QTreeWidget* tree) : QObject(tree), tree_(tree) {
    setObjectName(kName);
    // Stretching or user resizing would override the width that Apply sets.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tree->viewport()->installEventFilter(this);
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
      for (int i = 0; i < item->childCount(); ++i) widest_ = std::max(widest_, RowWidth(tree_, item->child(i)));
      Apply();
    });
    connect(tree->model(), &QAbstractItemModel::modelReset, this, [this] { widest_ = 0; });
    connect(tree->model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
      // Rows at the top level show at once; the others when their branch expands.
      if (parent.isValid()) return;
      for (int i = first; i <= last; ++i) widest_ = std::max(widest_, RowWidth(tree_, tree_->topLevelItem(i)));
      Apply();
    });
  }
  int widest() const { return widest_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == tree_->viewport() && e->type() == QEvent::Resize) Apply();
    return QObject::eventFilter(watched, e);
  }

 private:
  void Apply() {
    const int w = std::max(widest_, tree_->viewport()->width());
    if (tree_->columnWidth(0) != w) tree_->setColumnWidth(0, w);
  }

  QTreeWidget* tree_;
  int widest_ = 0;
};

}  // namespace

void FitColumnsToCells(QTreeWidget* list) {
  constexpr const char* kDesigned = "vuDesignedWidths";
  // The widths found on the first call are kept on the widget as the minimum, so a later call with
  // shorter cells can narrow a column again.
  QList<QVariant> designed = list->property(kDesigned).toList();
  if (designed.isEmpty()) {
    for (int i = 0; i < list->columnCount(); ++i) designed << list->columnWidth(i);
    list->setProperty(kDesigned, designed);
  }
  for (int i = 0; i < list->columnCount() && i < designed.size(); ++i) {
    // QTreeView makes its override protected; calling through the base class compiles and still
    // reaches it.
    list->setColumnWidth(i, std::max(designed[i].toInt(), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(i)));
  }
}

namespace {

TreeWidthKeeper* KeeperOf(const QTreeWidget* tree) {
  // The class has no Q_OBJECT, so it is found by object name, and the cast relies on no other
  // direct child using that name.
  return static_cast<TreeWidthKeeper*>(tree->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
}

}  // namespace

void KeepTreeWideEnough(QTreeWidget* tree) {
  // A second call changes nothing.
  if (!KeeperOf(tree)) new TreeWidthKeeper(tree);
}

int TreeRowsWidth(const QTreeWidget* tree) {
  const TreeWidthKeeper* keeper = KeeperOf(tree);
  return keeper ? keeper->widest() : 0;
}

}  // namespace vu::ui
