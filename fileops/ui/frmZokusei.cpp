/*
 * Shows the attributes of the selected entries as four check boxes and writes them back on OK. The
 * constructor turns attribute bits into ticks through kBoxes, and Ticked() turns ticks back into
 * bits through the same table. The entries are taken from the shared state both on opening and on
 * OK, so the selection must not change in between.
 */
#include "fileops/ui/frmZokusei.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "fileops/entry_edits.h"
#include "fileops/ui/dialog_frame.h"
#include "platform/ui/fonts.h"
#include "platform/ui/twips.h"
#include "state/shared_state.h"

namespace vu {

using ui::TwipsRect;

namespace {

struct Box {
  const char* caption;
  unsigned bit;
  double left, top;
};
// The index ties each row to Check1 and to the tab order, so reordering rows changes both; the
// header's list of the boxes follows this order too.
constexpr Box kBoxes[4] = {
    {"読み取り専用", fs::kReadOnly, 120, 120},
    {"アーカイブ", fs::kArchive, 120, 480},
    {"隠しファイル", fs::kHidden, 2160, 120},
    {"システム", fs::kSystem, 2160, 480},
};

}  // namespace

frmZokusei::frmZokusei(QWidget* parent) : QDialog(parent) {
  SetUpDialogFrame(this, {"frmZokusei", "属性", 4275, 1650, 1665, 2415});
  auto& s = Shared();
  // With one read-only and one hidden entry both boxes start ticked, and an OK without changes
  // gives both attributes to both entries.
  unsigned ticks = fileops::AttributeTicks(fileops::CommandFs(), s.SourceDir, s.SelectedNames);
  for (size_t i = 0; i < 4; ++i) {
    Check1[i] = new QCheckBox(QString::fromUtf8(kBoxes[i].caption), this);
    Check1[i]->setObjectName(QString("Check1_%1").arg(i));
    Check1[i]->setGeometry(TwipsRect(kBoxes[i].left, kBoxes[i].top, 2055, 255));
    Check1[i]->setChecked(ticks & kBoxes[i].bit);
    Check1[i]->installEventFilter(this);
  }
  Label1 = new QLabel(QString::fromUtf8("［スペース］でチェックができます。"), this);
  Label1->setObjectName("Label1");
  Label1->setFont(ui::DesignFont(ui::kPGothic, 9.75));
  Label1->setGeometry(TwipsRect(120, 840, 2775, 255));
  Command1 = new QPushButton(QString::fromUtf8("ＯＫ"), this);
  Command1->setObjectName("Command1");
  Command1->setGeometry(TwipsRect(240, 1200, 1575, 375));
  Command2 = new QPushButton(QString::fromUtf8("キャンセル"), this);
  Command2->setObjectName("Command2");
  Command2->setGeometry(TwipsRect(2040, 1200, 1575, 375));
  for (size_t i = 0; i + 1 < 4; ++i) setTabOrder(Check1[i], Check1[i + 1]);
  setTabOrder(Check1[3], Command1);
  setTabOrder(Command1, Command2);
  Check1[0]->setFocus(Qt::OtherFocusReason);
  connect(Command1, &QPushButton::clicked, this, &frmZokusei::Ok);
  connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

unsigned frmZokusei::Ticked() const {
  unsigned bits = 0;
  for (size_t i = 0; i < 4; ++i)
    if (Check1[i]->isChecked()) bits |= kBoxes[i].bit;
  return bits;
}

void frmZokusei::Ok() {
  auto& s = Shared();
  fileops::ApplyAttributes(fileops::CommandFs(), s.SourceDir, s.SelectedNames, Ticked());
  accept();
}

// Makes Enter act as OK while a check box has the focus. Returning true ends the key there; passed
// on, it could reach the dialog and click its default button, running Ok() again. Space isn't
// caught, so it still toggles the box.
bool frmZokusei::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Ok();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace vu
