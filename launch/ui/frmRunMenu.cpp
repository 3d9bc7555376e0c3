/*
 * Builds the menu, fills it from launch::MenuLines for Shared().LaunchFile and starts one of two
 * one-shot timers, whose handlers run once the event loop turns. Enter, a double-click and Timer2
 * all lead to RunCurrent, which passes the current line to launch::RunMenuLine, notes the outcome
 * in Shared() and closes the dialog. Accepting and rejecting both go through done, which stops the
 * timers and saves the position.
 */
#include "launch/ui/frmRunMenu.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "fileops/ui/dialog_frame.h"
#include "launch/launch_command.h"
#include "launch/ui/reaper.h"
#include "state/ui/window_placer.h"
#include "platform/ui/fonts.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "state/shared_state.h"

namespace vu {

using ui::TwipsRect;

namespace {

constexpr const char* kSection = "frmRunMenu";

QTimer* OneShot(QObject* parent, const char* name) {
  auto* t = new QTimer(parent);
  t->setObjectName(name);
  t->setSingleShot(true);
  t->setInterval(1);
  return t;
}

}  // namespace

frmRunMenu::frmRunMenu(QWidget* parent) : QDialog(parent) {
  SetUpDialogFrame(this, {kSection, "起動方法を選択してください", 4110, 1905, 1290, 2220});
  // No control box: the menu closes through キャンセル or Esc.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  placer_ = new WindowPlacer(this, {kSection, {1290, 2220, 0, 0}, PlacementSave::Position});
  placer_->Restore();
  List1 = new QListWidget(this);
  List1->setObjectName("List1");
  List1->setGeometry(TwipsRect(120, 120, 3870, 1185));
  List1->setFont(ui::DesignFont(ui::kPGothic, 11.25));
  List1->installEventFilter(this);
  Command1 = new QPushButton(QString::fromUtf8("キャンセル／ＥＳＣ"), this);
  Command1->setObjectName("Command1");
  Command1->setGeometry(TwipsRect(2160, 1410, 1830, 375));
  // A button in a dialog is auto-default otherwise, and Enter could then press cancel.
  Command1->setAutoDefault(false);
  connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
  connect(List1, &QListWidget::itemDoubleClicked, this, &frmRunMenu::RunCurrent);

  Timer1 = OneShot(this, "Timer1");
  Timer2 = OneShot(this, "Timer2");
  connect(Timer1, &QTimer::timeout, this, [this] {
    if (List1->count() > 0) List1->setCurrentRow(0);
  });
  connect(Timer2, &QTimer::timeout, this, [this] {
    List1->setCurrentRow(0);
    RunCurrent();
  });

  for (const auto& line : launch::MenuLines(Shared().LaunchFile)) {
    auto* it = new QListWidgetItem(QString::fromUtf8(line), List1);
    // RunCurrent reads these raw bytes, not the shown text, because fromUtf8 replaces bytes that
    // are not valid UTF-8.
    it->setData(Qt::UserRole, QByteArray::fromStdString(line));
  }
  // An empty list also takes Timer1, whose handler checks the count before it selects row 0.
  List1->setFocus(Qt::OtherFocusReason);
  (List1->count() == 1 ? Timer2 : Timer1)->start();
}

void frmRunMenu::RunCurrent() {
  QListWidgetItem* it = List1->currentItem();
  if (!it) return;  // an empty menu starts nothing
  auto& s = Shared();
  auto run = launch::RunMenuLine(it->data(Qt::UserRole).toByteArray().toStdString(), s.LaunchFile);
  switch (run.outcome) {
    case launch::MenuRun::OwnExecutable:
      ui::MsgBox("２重起動はできません", ui::MsgButtons::Ok, ui::MsgIcon::None, "注意");
      break;
    case launch::MenuRun::Started:
      s.LaunchTaskId = run.pid;
      s.LaunchDone = true;
      WatchStartedPrograms();
      break;
    case launch::MenuRun::HelpOpened:
      WatchStartedPrograms();
      break;
    case launch::MenuRun::Failed:
      s.LaunchTaskId = 0;
      ui::MsgBox("実行できません", ui::MsgButtons::Ok, ui::MsgIcon::Critical, "注意");
      break;
  }
  // Every outcome accepts, a failed start too, so the dialog result does not tell whether a
  // program runs; LaunchDone is set here for Started alone.
  accept();
}

// Returning true keeps Enter and Esc from the list and from the dialog's own key handling, so
// neither key is acted on twice.
bool frmRunMenu::eventFilter(QObject* watched, QEvent* e) {
  if (watched == List1 && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      RunCurrent();
      return true;
    }
    if (k->key() == Qt::Key_Escape) {
      reject();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void frmRunMenu::done(int r) {
  // A pending Timer2 must not start the program after the user has cancelled.
  Timer1->stop();
  Timer2->stop();
  placer_->Save();
  QDialog::done(r);
}

}  // namespace vu
