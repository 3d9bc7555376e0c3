// The shape the small name dialogs share (frmMakeDir, frmMakeDir2,
// frmRename, frmPack): a text box Text1 where Enter is OK and Escape is
// キャンセル, Command1 "ＯＫ" and Command2 "キャンセル", placed and sized in
// twips by each dialog.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

namespace vu {

class NameDialog : public QDialog {
  Q_OBJECT
 public:
  struct Design {
    const char* name;
    const char* caption;
    double width, height, left, top;
    double text_left, text_top, text_width, text_height, text_points;
    double ok_left, cancel_left, buttons_top, button_width, button_height, button_points;
    bool sizable = false;
  };
  NameDialog(const Design& design, QWidget* parent = nullptr);

  std::string text() const;

  QLineEdit* Text1;
  QPushButton* Command1;
  QPushButton* Command2;

 protected:
  virtual void Ok() = 0;
  bool eventFilter(QObject* watched, QEvent* e) override;
};

}  // namespace vu
