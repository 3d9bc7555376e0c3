// frmJampDir: the registered jump directories. Enter (or a double-click)
// jumps to the current row, N registers a directory through frmSetDir, D
// removes the current row without asking, Esc closes. A jump asks the file
// manager to change to the row's drive and directory (jumpRequested) and
// sets JumpDone.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QListWidget;
class QPushButton;
class QTimer;

namespace vu {

class frmJampDir : public QDialog {
  Q_OBJECT
 public:
  // `jump` changes the file manager to a directory; `pick_dir` opens
  // frmSetDir (PickedDir comes back).
  frmJampDir(std::function<void(const std::string&)> jump, std::function<void()> pick_dir,
             QWidget* parent = nullptr);

  void FillList();

  QListWidget* List1;
  QPushButton* Command1;  // キャンセル／ＥＳＣ
  QPushButton* Command2;  // ディレクトリ登録／Ｎ
  QPushButton* Command3;  // 登録削除／Ｄ
  QTimer* Timer1;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Jump();
  void Register();
  void RemoveCurrent();

  std::function<void(const std::string&)> jump_;
  std::function<void()> pick_dir_;
};

}  // namespace vu
