// "新規ディスク登録": genre, disk title and drive; "実行" checks them, makes
// the disk's folder and runs the scan window. In its rescan mode (caption
// "再スキャン") the genre and the name of a catalogued disk are shown, not
// editable, the drive list stands at the drive of the disk's root record,
// and "実行" walks the drive again and shows the difference (frmRescan).
#pragma once

#include <QDialog>
#include <string>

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

  // The rescan mode for disk `disk`; false (with a message shown) when its
  // entry or root record cannot be read.
  bool LoadRescan(const std::string& disk);

  // "実行".
  void Register();
  // "実行" in the rescan mode: accepted once the new disk is taken.
  void Rescan();

  QComboBox* Combo1;
  QLineEdit* Text2;
  ui::DriveListBox* Drive1;
  QPushButton* Command1;  // 実行
  QPushButton* Command2;  // キャンセル

 private:
  std::string rescan_disk_;  // empty: a registration
};

}  // namespace vu
