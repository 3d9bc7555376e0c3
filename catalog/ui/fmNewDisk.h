// "新規ディスク登録": genre, disk title and drive; "実行" checks them, makes
// the disk's folder and runs the scan window.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vu {

namespace ui {
class DriveListBox;
}

class fmNewDisk : public QDialog {
  Q_OBJECT
 public:
  explicit fmNewDisk(QWidget* parent = nullptr);

  // The load event: the genres of the index, in index order.
  void Load();

  // "実行".
  void Register();

  QComboBox* Combo1;
  QLineEdit* Text2;
  ui::DriveListBox* Drive1;
  QPushButton* Command1;  // 実行
  QPushButton* Command2;  // キャンセル
};

}  // namespace vu
