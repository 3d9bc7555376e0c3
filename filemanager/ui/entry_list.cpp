#include "filemanager/ui/entry_list.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "filemanager/key_table.h"

namespace vu {

void EntryListModel::setEntries(std::vector<ListEntry> entries) {
  beginResetModel();
  entries_ = std::move(entries);
  endResetModel();
}

int EntryListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  // Names that are not UTF-8 show with replacement characters; the entry
  // keeps the real bytes.
  return QString::fromUtf8(entries_[static_cast<size_t>(index.row())].text);
}

EntryListView::EntryListView(QWidget* parent) : QListView(parent), model_(new EntryListModel(this)) {
  setModel(model_);
  setSelectionMode(QAbstractItemView::MultiSelection);
  setUniformItemSizes(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

int EntryListView::currentRow() const {
  QModelIndex i = currentIndex();
  return i.isValid() ? i.row() : -1;
}

void EntryListView::setCurrentRow(int row) {
  int n = model_->rowCount();
  if (n == 0) return;
  row = std::clamp(row, 0, n - 1);
  selectionModel()->setCurrentIndex(model_->index(row), QItemSelectionModel::NoUpdate);
  scrollTo(model_->index(row));
}

int EntryListView::topRow() const {
  QModelIndex i = indexAt(QPoint(2, 2));
  return i.isValid() ? i.row() : 0;
}

void EntryListView::setTopRow(int row) {
  int n = model_->rowCount();
  if (n == 0) return;
  row = std::clamp(row, 0, n - 1);
  scrollTo(model_->index(row), QAbstractItemView::PositionAtTop);
}

bool EntryListView::isMarked(int row) const {
  return selectionModel()->isSelected(model_->index(row));
}

void EntryListView::markAll(bool marked) {
  int n = model_->rowCount();
  if (n == 0) return;
  QItemSelection all(model_->index(0), model_->index(n - 1));
  selectionModel()->select(all, marked ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void EntryListView::setMarked(int row, bool marked) {
  selectionModel()->select(model_->index(row), marked ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

std::vector<int> EntryListView::markedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& i : selectionModel()->selectedIndexes()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

namespace {

int VirtualKeyOf(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Home: return kVkHome;
    case Qt::Key_Left: return kVkLeft;
    case Qt::Key_Right: return kVkRight;
    case Qt::Key_F1: return kVkF1;
    case Qt::Key_F2: return kVkF2;
    default: return 0;
  }
}

// The character a key gives in the list: the control characters for Enter,
// Esc and Backspace, else the text typed.
char32_t CharOf(const QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Space: return U' ';
    default: break;
  }
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return 0;
  QString t = e->text();
  if (t.isEmpty()) return 0;
  return t.toUcs4().value(0);
}

}  // namespace

void EntryListView::keyPressEvent(QKeyEvent* e) {
  if (int vk = VirtualKeyOf(e->key())) emit keyDown(vk);
  char32_t ch = CharOf(e);
  bool command = ch != 0 && CharAction(ch).command != FmCommand::None;
  // The list's own handling: moves and Space's toggle. Command characters do
  // not also search the list; other characters do.
  if (ch == U' ') {
    // Space toggles the current mark only; the view would also search for " ".
    if (currentIndex().isValid()) selectionModel()->select(currentIndex(), QItemSelectionModel::Toggle);
  } else if (!command && e->key() != Qt::Key_Left && e->key() != Qt::Key_Right) {
    QListView::keyPressEvent(e);
  }
  if (ch != 0) emit keyPress(ch);
  e->accept();
}

QModelIndex EntryListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  // A list just filled has no current row; the view would take any move to
  // the first row, but End goes to the last one.
  const int n = model_->rowCount();
  if (!currentIndex().isValid() && n > 0 && action == MoveEnd) return model_->index(n - 1);
  return QListView::moveCursor(action, modifiers);
}

void EntryListView::mousePressEvent(QMouseEvent* e) {
  QModelIndex at = indexAt(e->position().toPoint());
  if (e->button() != Qt::LeftButton) {
    // Only the left button toggles marks.
    if (at.isValid()) selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    return;
  }
  QListView::mousePressEvent(e);
  if (at.isValid()) emit markClicked(at.row());
}

void EntryListView::mouseDoubleClickEvent(QMouseEvent* e) {
  QModelIndex at = indexAt(e->position().toPoint());
  // The second press of a double-click toggles the mark back, as a list box does.
  if (e->button() == Qt::LeftButton && at.isValid()) {
    QListView::mousePressEvent(e);
    emit markClicked(at.row());
    emit entryActivated(at.row());
  }
}

}  // namespace vu
