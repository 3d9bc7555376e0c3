/*
 * Edits one association: its extension, its comment and five command lines. Load fills the boxes
 * from the row named by Shared().EditExtension and locks those a fixed entry may not change; Ok
 * hands the contents to SaveAssociation and lets the result decide whether the dialog stays open.
 * One event filter serves all the boxes: it records the command box last entered, moves the focus
 * between boxes and turns clicks away from locked ones. The program picker relies on that record
 * to know where its result belongs.
 */
#include "launch/ui/frmKakutyouSetting.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "fileops/ui/dialog_frame.h"
#include "launch/assoc_edit.h"
#include "launch/assoc_table.h"
#include "launch/command_words.h"
#include "launch/ui/frmSettingAlfa.h"
#include "platform/drives/drives.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "state/shared_state.h"

namespace vu {

using ui::TwipsRect;

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s); }
std::string S(const QLineEdit* box) { return box->text().toStdString(); }

}  // namespace

frmKakutyouSetting::frmKakutyouSetting(QWidget* parent) : QDialog(parent) {
  SetUpDialogFrame(this, {"frmKakutyouSetting", "設定", 6270, 4080, 1800, 1500});
  auto label = [&](const char* text, double l, double t, double w) {
    auto* lb = new QLabel(QString::fromUtf8(text), this);
    lb->setGeometry(TwipsRect(l, t, w, 255));
    return lb;
  };
  auto box = [&](const char* name, double l, double t, double w) {
    auto* b = new QLineEdit(this);
    b->setObjectName(name);
    b->setGeometry(TwipsRect(l, t, w, 330));
    b->installEventFilter(this);
    return b;
  };
  label("拡張子", 120, 165, 975);
  Text1 = box("Text1", 1200, 120, 855);
  label("コメント", 2280, 165, 855);
  Text3 = box("Text3", 3240, 120, 2895);
  const char* names[] = {"コマンド１", "コマンド２", "コマンド３", "コマンド４", "コマンド５"};
  for (int k = 0; k < 5; ++k) {
    label(names[k], 120, 885 + k * 450, 975);
    // Object names count from 0, "Text2_0" to "Text2_4", while the captions beside them count from
    // 1.
    Text2[k] = box(("Text2_" + std::to_string(k)).c_str(), 1200, 840 + k * 450, 4935);
  }
  label("例：Sample.EXE %  ← %にファイル名が入ります", 1200, 3120, 4935);
  label("必ず上から順に入れてください", 1200, 480, 4935);
  auto button = [&](const char* name, const char* caption, double l) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(name);
    b->setGeometry(TwipsRect(l, 3555, 1455, 375));
    return b;
  };
  Command3 = button("Command3", "参照/F1", 120);
  Command1 = button("Command1", "ＯＫ", 3120);
  Command2 = button("Command2", "キャンセル", 4680);

  // The order goes from the extension straight to the two closing buttons, and only then through
  // the commands. The Down key in a command box follows it as well, so from the fifth box it
  // reaches Command3.
  QWidget* order[] = {Text1, Command1, Command2, Text2[0], Text2[1], Text2[2], Text2[3], Text2[4], Command3, Text3};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  connect(Command1, &QPushButton::clicked, this, &frmKakutyouSetting::Ok);
  connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
  connect(Command3, &QPushButton::clicked, this, &frmKakutyouSetting::PickProgram);
  // Comes last because it fills and locks the boxes created above.
  Load();
}

void frmKakutyouSetting::Load() {
  const std::string& ext = Shared().EditExtension;
  fixed_ = launch::IsFixedExtension(ext);
  // Out of the tab order: a click still reaches them (the guard moves on).
  if (fixed_) {
    for (QLineEdit* b : {Text1, Text2[0], Text3}) {
      b->setFocusPolicy(Qt::ClickFocus);
      b->setReadOnly(true);
    }
  }
  // A new extension has to be typed, so only then does Text1 stay in the tab order.
  if (!ext.empty()) Text1->setFocusPolicy(Qt::ClickFocus);
  const auto& t = AssocTable();
  const int n = t.Count();
  int row = -1;
  for (int r = 0; r < n && row < 0; ++r)
    if (t.rows[r][0] == ext) row = r;
  // A new extension, or one no longer in the table: the boxes stay empty.
  if (row < 0 || ext.empty()) return;
  Text1->setText(Q(t.rows[row][0]));
  Text3->setText(Q(t.rows[row][6]));
  // Box k shows slot k + 1, because slot 0 of a row is the extension itself.
  for (int k = 0; k < 5; ++k) Text2[k]->setText(Q(t.rows[row][k + 1]));
}

void frmKakutyouSetting::Ok() {
  launch::AssocEntry e{S(Text1), S(Text3), {}};
  for (int k = 0; k < 5; ++k) e.commands[k] = S(Text2[k]);
  switch (launch::SaveAssociation(e)) {
    // The two refusals below leave the dialog open with its contents, so the entry can be
    // corrected. An entry with nothing to save closes it like a cancel.
    case launch::AssocSave::BadExtension:
      ui::MsgBox("拡張子は３文字で入力してください", ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, "設定");
      Text1->setFocus(Qt::OtherFocusReason);
      return;
    case launch::AssocSave::TableFull:
      ui::MsgBox("これ以上登録できません", ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, "追加");
      return;
    case launch::AssocSave::NothingToSave:
      reject();
      return;
    case launch::AssocSave::Saved:
    case launch::AssocSave::WriteFailed:
      // Accepting makes the list behind this dialog fill itself again. That is needed after a
      // failed write too, as some keys may have changed and the table has been reloaded.
      accept();
      return;
  }
}

void frmKakutyouSetting::PickProgram() {
  const std::string& dir = Shared().ListedDir;
  // Stays 0 when no drive is found for the listed directory.
  char drive = 0;
  if (auto d = drives::DriveTable::Instance().DriveOf(dir)) drive = d->letter;
  ShowPicker<frmSettingAlfa>(this, drive, dir);
  activateWindow();
  // The picker hands its choice back through the shared state, so this is read only after it has
  // closed.
  const std::string& picked = Shared().PickedProgram;
  // Clicking the button may take the focus out of the boxes, so the target is the command box that
  // last had it. The clamp keeps the shared number within the five boxes.
  QLineEdit* target = Text2[std::clamp(Shared().FocusedCommandBox, 0, 4)];
  // Quoted where needed, so that a path with a blank is still one word when the command line is
  // split: /a b/c goes in as "/a b/c".
  target->setText(picked.empty() ? QString() : Q(launch::QuoteWord(picked)));
  target->setFocus(Qt::OtherFocusReason);
}

bool frmKakutyouSetting::Guarded(QObject* box) const {
  return fixed_ && (box == Text1 || box == Text3 || box == Text2[0]);
}

void frmKakutyouSetting::MoveTo(QWidget* w) { w->setFocus(Qt::OtherFocusReason); }

void frmKakutyouSetting::PostTab() {
  // The zero timer lets the current mouse event finish first, so the Tab goes to whichever box has
  // the focus by then. Passing this as context drops the call if the dialog is destroyed before it
  // runs.
  QTimer::singleShot(0, this, [this] {
    if (QWidget* f = focusWidget())
      QApplication::postEvent(f, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
  });
}

// Up, Down and F1 in a box; true when the key was taken.
bool frmKakutyouSetting::KeyIn(QLineEdit* box, int key) {
  if (box == Text1 || box == Text3) {
    // Up swaps between the two boxes of the top row.
    if (key == Qt::Key_Up) MoveTo(box == Text1 ? Text3 : Text1);
    if (key == Qt::Key_Down) MoveTo(Text2[0]);
    return key == Qt::Key_Up || key == Qt::Key_Down;
  }
  for (int k = 0; k < 5; ++k) {
    if (box != Text2[k]) continue;
    if (key == Qt::Key_Up) {
      // In a fixed entry, Up in the second command box stays put, as the first one is locked. The
      // key still counts as taken.
      if (k == 0)
        MoveTo(Text1);
      else if (!(fixed_ && k == 1))
        MoveTo(Text2[k - 1]);
      return true;
    }
    if (key == Qt::Key_Down) {
      focusNextChild();
      return true;
    }
    if (key == Qt::Key_F1) {
      PickProgram();
      return true;
    }
  }
  return false;
}

bool frmKakutyouSetting::eventFilter(QObject* watched, QEvent* e) {
  auto* box = qobject_cast<QLineEdit*>(watched);
  if (!box) return QDialog::eventFilter(watched, e);
  // The event is only noted, not consumed, so the box still gets its focus.
  if (e->type() == QEvent::FocusIn) {
    for (int k = 0; k < 5; ++k)
      if (box == Text2[k]) Shared().FocusedCommandBox = k;
  }
  if (e->type() == QEvent::MouseButtonPress && Guarded(box)) {
    // The click lands, and the focus moves on at once.
    box->setFocus(Qt::MouseFocusReason);
    // The Tab starts from the clicked box: a click on the locked first command ends in the second
    // one. The press itself is swallowed, so the line edit never sees it.
    PostTab();
    return true;
  }
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Enter saves from whichever box it is pressed in, and ends here so that a default button is
    // not pressed too. Escape is not taken and reaches the dialog, which rejects on it.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      Ok();
      return true;
    }
    if (KeyIn(box, k->key())) return true;
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace vu
