/*
 * Shows the registered directories and acts on the current row by key, button or double-click. The
 * rows are a copy of fileops::JumpList: Register and RemoveCurrent change that list first and then
 * call FillList to draw it anew. The dialog changes no directory itself; jump_ does that, and
 * pick_dir_ leaves its answer in Shared().PickedDir. Both are called without a check, so the
 * caller must pass real functions.
 */
#include "fileops/ui/frmJampDir.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "fileops/jump_list.h"
#include "fileops/ui/dialog_frame.h"
#include "platform/ui/fonts.h"
#include "platform/ui/twips.h"
#include "state/shared_state.h"

namespace vu {

using ui::TwipsRect;

frmJampDir::frmJampDir(std::function<void(const std::string&)> jump, std::function<void()> pick_dir,
                       QWidget* parent)
    : QDialog(parent), jump_(std::move(jump)), pick_dir_(std::move(pick_dir)) {
  SetUpDialogFrame(this, {"frmJampDir", "ディレクトリ指定", 6300, 2370, 1230, 1590, /*sizable=*/true});
  List1 = new QListWidget(this);
  List1->setObjectName("List1");
  List1->setGeometry(TwipsRect(120, 120, 6015, 1695));
  List1->setFont(ui::DesignFont(ui::kPGothic, 11.25));
  List1->installEventFilter(this);
  auto button = [&](const char* name, const char* caption, double left) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(name);
    b->setGeometry(TwipsRect(left, 1920, 1935, 375));
    return b;
  };
  Command2 = button("Command2", "ディレクトリ登録／Ｎ", 120);
  Command3 = button("Command3", "登録削除／Ｄ", 2160);
  Command1 = button("Command1", "キャンセル／ＥＳＣ", 4200);
  // The order differs from the screen, where Command1 stands last: from the list, Tab reaches
  // キャンセル first.
  setTabOrder(List1, Command1);
  setTabOrder(Command1, Command2);
  setTabOrder(Command2, Command3);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setSingleShot(true);
  Timer1->setInterval(1);
  // The first row becomes current once the dialog shows.
  connect(Timer1, &QTimer::timeout, this, [this] {
    // A row chosen before the timer fires is kept.
    if (List1->count() > 0 && List1->currentRow() < 0) List1->setCurrentRow(0);
  });
  connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
  connect(Command2, &QPushButton::clicked, this, &frmJampDir::Register);
  connect(Command3, &QPushButton::clicked, this, &frmJampDir::RemoveCurrent);
  connect(List1, &QListWidget::itemDoubleClicked, this, &frmJampDir::Jump);
  FillList();
  List1->setFocus(Qt::OtherFocusReason);
  Timer1->start();
}

// Clearing drops the current row as well, so callers that need one set it again.
void frmJampDir::FillList() {
  List1->clear();
  for (const auto& dir : fileops::JumpList::Rows()) {
    auto* it = new QListWidgetItem(QString::fromUtf8(dir), List1);
    // Keeps the directory's own bytes. The shown text is decoded as UTF-8, which replaces invalid
    // bytes, so a path read back from it could name another directory.
    it->setData(Qt::UserRole, QByteArray::fromStdString(dir));
  }
}

void frmJampDir::Jump() {
  QListWidgetItem* it = List1->currentItem();
  if (it) jump_(it->data(Qt::UserRole).toByteArray().toStdString());
  // With no row the listing is still re-read, as after any jump.
  Shared().JumpDone = true;
  accept();
}

void frmJampDir::Register() {
  pick_dir_();
  // Back from frmSetDir, the list takes the keys again.
  activateWindow();
  List1->setFocus(Qt::OtherFocusReason);
  // With nothing picked the list and its current row stay as they are.
  if (Shared().PickedDir.empty()) return;
  fileops::JumpList::Register(Shared().PickedDir);
  FillList();
  if (List1->count() > 0) List1->setCurrentRow(0);
}

void frmJampDir::RemoveCurrent() {
  QListWidgetItem* it = List1->currentItem();
  if (!it) return;
  // The path is copied out first, because FillList deletes the item that `it` points to.
  fileops::JumpList::Remove(it->data(Qt::UserRole).toByteArray().toStdString());
  FillList();
  if (List1->count() > 0) List1->setCurrentRow(0);
}

bool frmJampDir::eventFilter(QObject* watched, QEvent* e) {
  if (watched == List1 && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Upper case makes d and D, n and N the same.
    QString t = k->text().toUpper();
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      Jump();
      return true;
    }
    if (k->key() == Qt::Key_Escape) {
      reject();
      return true;
    }
    if (t == "D") {
      RemoveCurrent();
      return true;
    }
    if (t == "N") {
      Register();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace vu
