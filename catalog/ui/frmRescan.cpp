/*
 * Shows the differences found by a finished rescan and, on the user's word, has the rescan take
 * them into the catalog. The checkbox decides whether records of vanished files with titles are
 * kept, and it affects both the wording of the rows and the final Take. The dialog holds a
 * reference to the caller's RescanDisk, which must be ready and must outlive it. Accepted means
 * that the update was taken.
 */
#include "catalog/ui/frmRescan.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>

#include "catalog/rescan.h"
#include "platform/ui/message_box.h"
#include "platform/ui/taskbar.h"
#include "platform/ui/twips.h"

namespace vu {

using ui::TwipsRect;

frmRescan::frmRescan(catalog::RescanDisk& rescan, QWidget* parent) : QDialog(parent), rescan_(rescan) {
  setObjectName("frmRescan");
  setWindowTitle(QString::fromUtf8("再スキャン"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(TwipsRect(0, 0, 7200, 5400).size());
  ui::KeepDialogOutOfTaskbar(this);

  Label1 = new QLabel(QString::fromUtf8(catalog::RescanSummary(rescan.diff())), this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(TwipsRect(120, 120, 6960, 255));
  List1 = new QListView(this);
  List1->setObjectName("List1");
  List1->setGeometry(TwipsRect(120, 480, 6960, 3840));
  // Rows of one height: a list of 100,000 changes opens at once.
  List1->setUniformItemSizes(true);
  List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  rows_ = new QStringListModel(this);
  List1->setModel(rows_);
  Check1 = new QCheckBox(QString::fromUtf8("タイトルの付いた消えたファイルの記録を残す"), this);
  Check1->setObjectName("Check1");
  Check1->setGeometry(TwipsRect(120, 4440, 6960, 300));
  // Set before the toggled signal is connected, so this does not fill the list; the explicit call
  // at the end of the constructor does.
  Check1->setChecked(true);
  Command1 = new QPushButton(QString::fromUtf8("更新"), this);
  Command1->setObjectName("Command1");
  Command1->setGeometry(TwipsRect(4440, 4800, 1200, 435));
  Command1->setDefault(true);
  Command2 = new QPushButton(QString::fromUtf8("キャンセル"), this);
  Command2->setObjectName("Command2");
  Command2->setGeometry(TwipsRect(5880, 4800, 1200, 435));
  Command2->setAutoDefault(false);
  connect(Command1, &QPushButton::clicked, this, &frmRescan::Update);
  connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
  connect(Check1, &QCheckBox::toggled, this, &frmRescan::FillList);
  FillList();
  Command1->setFocus();
}

void frmRescan::FillList() {
  QStringList rows;
  const auto& changes = rescan_.diff().changes;
  rows.reserve(static_cast<qsizetype>(changes.size()));
  // Each row's text depends on the checkbox, so a toggle rebuilds the rows from the same
  // differences without walking the disk again.
  for (const auto& c : changes) rows << QString::fromUtf8(catalog::RescanLine(c, Check1->isChecked()));
  // Replaces the whole model content in one reset instead of row by row.
  rows_->setStringList(rows);
}

void frmRescan::Update() {
  const bool keep = Check1->isChecked();
  // The question comes only when titles would really be lost: the box is unchecked and the count
  // is above zero. Any answer but Yes returns to the open dialog, where the box can still be
  // checked.
  if (!keep && rescan_.diff().lost > 0) {
    const catalog::Notice q = catalog::LoseTitlesQuestion(rescan_.diff().lost);
    if (ui::MsgBox(q.text, ui::MsgButtons::YesNo, q.icon, q.title, /*default_button=*/1) != ui::MsgAnswer::Yes) return;
  }
  // Success alone accepts. The other two results show a message and fall out of the switch to
  // reject, so the dialog does not stay open for a second try on the same differences.
  switch (rescan_.Take(keep)) {
    case catalog::RescanDisk::TakeResult::Taken:
      accept();
      return;
    case catalog::RescanDisk::TakeResult::Changed: {
      const catalog::Notice n = catalog::RescanChangedNotice();
      ui::MsgBox(n.text, ui::MsgButtons::Ok, n.icon, n.title);
      break;
    }
    case catalog::RescanDisk::TakeResult::Failed:
      ui::MsgBox("更新できませんでした。\r" + rescan_.error(), ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, "エラー");
      break;
  }
  reject();
}

}  // namespace vu
