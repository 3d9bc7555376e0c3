// The disk browser: CurrentDisk's directory tree on the left, the files of
// the selected directory on the right, with the bar between them that is
// dragged and dropped. It replaces the catalog window while it is open and
// shows it again when it closes.
#pragma once

#include <QList>
#include <QMainWindow>

#include <string>
#include <vector>

#include "browse/disk_view.h"
#include "browse/pattern_list.h"
#include "catalog/file_records.h"

class QFrame;
class QTreeWidget;
class QTreeWidgetItem;

namespace vu {

class WindowPlacer;

class frDataBase : public QMainWindow {
  Q_OBJECT
 public:
  explicit frDataBase(QWidget* parent = nullptr);
  ~frDataBase() override;

  // The load: placement, the tree from dir.dat, the root's files, fonts.
  void Load();

  // The list for ShownFirst..ShownLast under the display masks.
  void FillFileList();
  // kankyo.dat read again, as at opening and when its editor closes.
  void LoadMasks();
  void MaskCommand();  // "マスク"
  // "コピー": the list as the directory listing, to a file or the clipboard.
  void ExportToFile();       // "テキストファイル"
  void ExportToClipboard();  // "クリップボード"
  std::string Listing() const;
  // "ツリー" and "リスト" of "フォント": chosen, applied and stored.
  void FontCommand(QWidget& control, const char* suffix, bool with_color);
  // The panes from SplitterX and the inner size; runs at every resize.
  void ArrangePanes();
  // The bar dropped at `pos` of `target` (nullptr: outside the window).
  void DropSplitter(QWidget* target, QPoint pos);
  // A click on the node of directory `dir_no`.
  void NodeClick(QTreeWidgetItem* node);
  void ColumnClick(int column);

  // "追加" and "削除" of the "データベース" pop-up: a record added at the
  // front of the shown directory, or the clicked row's record removed.
  void AddRecordCommand();
  void DeleteRecordCommand();

  int splitterX() const { return splitter_x_; }
  const browse::DiskView& view() const { return view_; }
  // The row of a file name (tests), or -1.
  int RowOf(const std::string& name) const;

  QTreeWidget* TreeView1;
  QFrame* Picture1;
  QFrame* Frame1;
  QTreeWidget* ListView1;

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  WindowPlacer* placer_ = nullptr;
  void BuildControls();
  void BuildMenus();
  void ListClick();
  void OpenTitleDialog();
  void ApplySort();
  // After a record edit: the counts, DirEnd and the shown range as it left them.
  void FollowEdit(const catalog::FileRecordEdit& edit);
  static QTreeWidgetItem* Row(const QString& name, const QString& title, const QString& date);
  // The items of `rows` in the list's sort order.
  QList<QTreeWidgetItem*> SortedRows(const std::vector<browse::FileRow>& rows) const;
  QTreeWidgetItem* AddRow(const QString& name, const QString& title, const QString& date);

  browse::DiskView view_;
  int mask_mode_ = browse::kModeAll;
  browse::MaskSet masks_;
  catalog::Status masks_status_;  // a mask file that cannot be used: every fill says why
  int splitter_x_ = 0;
  bool item_clicked_ = false;
  bool sort_toggle_ = false;
  int sort_column_ = 0;
  Qt::SortOrder sort_order_ = Qt::AscendingOrder;  // at first by name, ascending
  Qt::MouseButton last_button_ = Qt::LeftButton;
  double last_x_ = 0, last_y_ = 0;
};

}  // namespace vu
