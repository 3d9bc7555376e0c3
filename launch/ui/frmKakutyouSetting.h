// frmKakutyouSetting "設定": one extension's comment and command lines.
// Enter in a box saves (ＯＫ), Esc closes without saving, Up and Down move
// between the boxes, F1 or 参照 puts a program picked in frmSettingAlfa
// into the command box that last had the focus. For "EXE" and "HLP" the
// extension, the comment and the first command line cannot be changed.
#pragma once

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vu {

class frmKakutyouSetting : public QDialog {
  Q_OBJECT
 public:
  // Shows the row of Shared().EditExtension (a new one when it is empty).
  explicit frmKakutyouSetting(QWidget* parent = nullptr);

  QLineEdit* Text1;  // extension
  QLineEdit* Text3;  // comment
  std::array<QLineEdit*, 5> Text2;  // command lines 1 to 5
  QPushButton* Command1;  // ＯＫ
  QPushButton* Command2;  // キャンセル
  QPushButton* Command3;  // 参照/F1

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Load();
  void Ok();
  void PickProgram();
  bool KeyIn(QLineEdit* box, int key);
  bool Guarded(QObject* box) const;
  void MoveTo(QWidget* w);
  void PostTab();

  bool fixed_ = false;
};

}  // namespace vu
