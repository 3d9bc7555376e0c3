// frmExcute "実行": runs a command line, first the full path of the file
// (Shared().TargetFile). The line left as offered starts that file itself;
// an edited line is split into words. A failed start says "実行できません".
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace vu {

class frmExcute : public QDialog {
  Q_OBJECT
 public:
  explicit frmExcute(QWidget* parent = nullptr);

  QLineEdit* Text1;
  QPushButton* Command1;  // 実行
  QPushButton* Command2;  // キャンセル

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Run();

  QString offered_;
};

}  // namespace vu
