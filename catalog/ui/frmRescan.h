// The difference a rescan found, before it is taken: the counts in Label1,
// one row a change in List1, "タイトルの付いた消えたファイルの記録を残す"
// (Check1), "更新" (Enter) and "キャンセル" (Esc). "更新" with the box
// cleared and titles to lose asks first. Accepted once the new disk is in
// the catalog.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QStringListModel;

namespace vu {

namespace catalog {
class RescanDisk;
}

class frmRescan : public QDialog {
  Q_OBJECT
 public:
  // `rescan` has walked (state Ready) and outlives the dialog.
  frmRescan(catalog::RescanDisk& rescan, QWidget* parent = nullptr);

  // "更新".
  void Update();

  QLabel* Label1;
  QListView* List1;
  QCheckBox* Check1;
  QPushButton* Command1;  // 更新
  QPushButton* Command2;  // キャンセル

 private:
  // The rows, "!" or "=" for a lost title as the box says.
  void FillList();

  catalog::RescanDisk& rescan_;
  QStringListModel* rows_;
};

}  // namespace vu
