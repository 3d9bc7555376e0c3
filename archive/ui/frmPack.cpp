/*
 * Adds a caption and its own tab order to NameDialog, and packs the shared selection when
 * confirmed.
 */
#include "archive/ui/frmPack.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "archive/archiver.h"
#include "archive/pack_unpack.h"
#include "platform/ui/fonts.h"
#include "platform/ui/twips.h"
#include "state/shared_state.h"

namespace vu {

frmPack::frmPack(QWidget* parent)
    : NameDialog({"frmPack", "圧縮", 5205, 1440, 4000, 3000, 120, 480, 4935, 330, 11.25, 2040, 3480, 960,
                  1332, 372, 9, /*sizable=*/true},
                 parent) {
  Label1 = new QLabel(QString::fromUtf8("ファイル名を入力してください"), this);
  Label1->setObjectName("Label1");
  Label1->setFont(ui::DesignFont(ui::kPGothic, 11.25));
  Label1->setGeometry(ui::TwipsRect(120, 120, 3015, 255));
  // The two calls chain into one order: Command1, Command2, Text1.
  setTabOrder(Command1, Command2);
  setTabOrder(Command2, Text1);
  Command1->setFocus(Qt::OtherFocusReason);
}

void frmPack::Ok() {
  auto& s = Shared();
  // Runs to the end before the dialog closes. The results are dropped, and the dialog is accepted
  // even after failures, because each error has already had its box.
  PackEntries(s.SourceDir, text(), s.SelectedNames, RunArchiver);
  accept();
}

}  // namespace vu
