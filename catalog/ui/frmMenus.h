// The window that is never shown: its menu bar holds the catalog's two
// pop-up menus, and the commands chosen in them run here.
//   "メイン用"      rename, delete or rescan PopupDisk (the catalog window)
//   "データベース"  add or delete a file record (the disk browser, which
//                   connects its two commands to itself)
#pragma once

#include <QWidget>

class QAction;
class QMenu;
class QMenuBar;

namespace vu {

class frmMenus : public QWidget {
  Q_OBJECT
 public:
  // Loaded on the first request; stays hidden.
  static frmMenus* Instance();

  // "メイン用" as a pop-up at a screen position in pixels.
  void ShowMainPopup(const QPoint& at);
  // "データベース" likewise; off the rows (`on_row` false) it offers "追加"
  // alone, so an empty directory can get a file.
  void ShowDataBasePopup(const QPoint& at, bool on_row);

  // The commands of "メイン用".
  void TitleChangeCommand();  // "ディスク名変更"
  void TitleDeleteCommand();  // "削除"
  void RescanCommand();       // "再スキャン"

  QMenuBar* menuBar;
  QMenu* bbbForMain120;
  QMenu* DataBase110;
  QAction* sssTuika;   // "追加"
  QAction* sssSakujo;  // "削除"

 private:
  explicit frmMenus(QWidget* parent = nullptr);
  // Main's lists after a change: the genres again, at `genre_index`.
  void RefreshMain(int genre_index);
};

}  // namespace vu
