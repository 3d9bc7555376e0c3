// The frame of the export and import dialogs (frmDataSave, frmDataIns):
// the label Label1, the drive box Drive1, the directory box Dir1 and the
// buttons "ＯＫ" and "キャンセル". The chosen directory is the highlighted
// entry of Dir1, which is its open directory while no other is highlighted.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace vu {

namespace catalog {
struct Notice;
}

namespace ui {
class DirListBox;
class DriveListBox;
}  // namespace ui

class ExchangeDialog : public QDialog {
  Q_OBJECT
 public:
  // The load step: the data directory (the working directory) and its drive.
  void Load();

  // The highlighted directory of Dir1.
  std::string ChosenDir() const;

  QLabel* Label1;
  ui::DriveListBox* Drive1;
  ui::DirListBox* Dir1;
  QPushButton* Command1;  // ＯＫ
  QPushButton* Command2;  // キャンセル

 protected:
  ExchangeDialog(const char* name, const char* caption, const char* label, QWidget* parent);

  // "ＯＫ" of the dialog.
  virtual void Ok() = 0;

  static void Show(const catalog::Notice& n);

 private:
  // A drive chosen in Drive1: its current directory opens in Dir1, or the
  // message says why not and the dialog closes.
  void DriveChange(char letter);
};

}  // namespace vu
