// frmRunMenu "起動方法を選択してください": the command lines of the
// opened file's extension. Enter or a double-click runs the current line,
// Esc or キャンセル closes. A single line runs at once. A started program
// sets LaunchDone and LaunchTaskId; a failed start says "実行できません".
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;
class QTimer;

namespace vu {

class WindowPlacer;

class frmRunMenu : public QDialog {
  Q_OBJECT
 public:
  // Lists the lines for Shared().LaunchFile.
  explicit frmRunMenu(QWidget* parent = nullptr);

  QListWidget* List1;
  QPushButton* Command1;  // キャンセル／ＥＳＣ
  QTimer* Timer1;         // makes the first line current
  QTimer* Timer2;         // runs the only line

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void done(int r) override;

 private:
  WindowPlacer* placer_ = nullptr;
  void RunCurrent();
};

}  // namespace vu
