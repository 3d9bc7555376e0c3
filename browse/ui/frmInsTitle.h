// The title of one file of the browser's current directory: SelectedName's
// title, prefilled with EditTitle, stored by "決定" and handed back in
// EditTitle as stored.
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;
class QTimer;

namespace vu {

class frmInsTitle : public QDialog {
  Q_OBJECT
 public:
  explicit frmInsTitle(QWidget* browser);

  void Store();  // "決定"

  QLineEdit* Text1;
  QPushButton* Command1;  // 決定
  QPushButton* Command2;  // キャンセル
  QTimer* Timer1;

 private:
  std::string name_;  // SelectedName when the dialog opened: the file it titles
};

}  // namespace vu
