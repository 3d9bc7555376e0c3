// The catalog window "ズモラ": the disks of one genre (or of all), the disk
// pop-up menu, the browser on a double-click, and the menus that start the
// rest of the catalog. For the searches and the export it turns into a
// selection mode with a list of every disk and "実行" / "キャンセル".
#pragma once

#include "catalog/status.h"

#include <QMainWindow>
#include <string>

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace vu {

class WindowPlacer;

class Main : public QMainWindow {
  Q_OBJECT
 public:
  explicit Main(QWidget* parent = nullptr);

  // The load event: data directory, catalog files, a change a dead writer
  // left (finished or undone, and said so), placement, the lists.
  void Load();

  // Combo1: "<<すべて>>" and every genre, sorted; selects `index` (kept in
  // GenreIndex), which refills the lists.
  void FillGenres(int index);
  void FillDiskList();

  void EnterSelectionMode(int mode);
  void LeaveSelectionMode();
  void ConfirmSelection();
  void LayoutCatalogWindow();

  // The menu commands.
  void NewDiskCommand();
  void DeleteAllCommand();
  void ReturnCommand();  // "戻る"

  // The row for a disk name (tests), or -1.
  int RowOf(const std::string& name) const;
  bool sortToggle() const { return sort_toggle_; }

  // Controls, under their designed names.
  QComboBox* Combo1;
  QLabel* Label1;
  QFrame* Frame1;
  QTreeWidget* ListView1;
  QListWidget* List1;
  QListWidget* List2;
  QPushButton* Command1;
  QPushButton* Command2;

 protected:
  // Recovers; a failure that leaves the catalog readable (read-only, busy)
  // is no problem to show, any other is returned.
  catalog::Status RecoverUnfinishedChange();
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildControls();
  void BuildMenus();
  void ColumnClick(int column);
  void ShowDiskPopup();
  void OpenBrowser();
  // Closes this window to open another catalog window in its place.
  void CloseForAnother();
  void SavePlacement();
  void ApplySort();
  QListWidget* ChoiceList() const;
  // The choice list and the two buttons at the places of the selection
  // mode, or all three hidden when the window is too small for them.
  void PlaceChoiceList(QListWidget* list, double w, double h, bool fits);

  bool sort_toggle_ = false;
  int sort_column_ = -1;
  bool item_clicked_ = false;
  Qt::MouseButton last_button_ = Qt::NoButton;
  double last_x_ = 0, last_y_ = 0;
  bool replaced_ = false;  // closed by the program to open another window
  WindowPlacer* placer_ = nullptr;
  bool left_ = false;      // the placement has been saved on the way out
};

}  // namespace vu
