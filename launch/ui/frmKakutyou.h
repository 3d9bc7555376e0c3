// frmKakutyou "拡張子関連づけ起動設定": the associations, sorted by
// extension with their comments. Enter or a double-click on an item edits
// it in frmKakutyouSetting, I adds one, D deletes the current one (not
// "EXE" or "HLP"), Esc closes.
#pragma once

#include <QDialog>

class QGroupBox;
class QPushButton;
class QTreeWidget;

namespace vu {

class WindowPlacer;

class frmKakutyou : public QDialog {
  Q_OBJECT
 public:
  explicit frmKakutyou(QWidget* parent = nullptr);

  // Empties the list and fills it again from AssocTable().
  void FillList();

  QGroupBox* Frame1;
  QTreeWidget* ListView1;
  QPushButton* Command1;  // 削除/D
  QPushButton* Command2;  // 追加/I
  QPushButton* Command3;  // 戻る/ESC

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void done(int r) override;

 private:
  WindowPlacer* placer_ = nullptr;
  void EditCurrent();
  void Add();
  void DeleteCurrent();
  void OpenEditor();
};

}  // namespace vu
