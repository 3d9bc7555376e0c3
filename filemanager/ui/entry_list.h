// List1 of the file manager: a sorted, simply multi-selected list of entry
// texts over one vector, filled in one step (no per-row insertion).
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <vector>

#include "filelist/listing.h"

namespace vu {

class EntryListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  void setEntries(std::vector<ListEntry> entries);
  const std::vector<ListEntry>& entries() const { return entries_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<ListEntry> entries_;
};

// The list view. Keys reach the window in the order a list box gives them:
// keyDown (before the list moves or marks), then the list's own handling
// (arrows, Space toggling the current mark, Home, End, Page keys), then
// keyPress for a typed character. A left press toggles the mark under the
// pointer, then markClicked reports it.
class EntryListView : public QListView {
  Q_OBJECT
 public:
  explicit EntryListView(QWidget* parent = nullptr);

  EntryListModel* entryModel() const { return model_; }
  int currentRow() const;
  void setCurrentRow(int row);
  int topRow() const;
  void setTopRow(int row);
  bool isMarked(int row) const;
  void markAll(bool marked);
  void setMarked(int row, bool marked);
  std::vector<int> markedRows() const;

 signals:
  void keyDown(int virtual_key);
  void keyPress(char32_t ch);
  void markClicked(int row);
  void entryActivated(int row);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  EntryListModel* model_;
};

}  // namespace vu
