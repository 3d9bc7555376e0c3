/*
 * Puts the shared RenameFrom in the text box and, on OK, passes it with the typed text to
 * RenameEntry, closing without looking at the outcome.
 */
#include "fileops/ui/frmRename.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "fileops/entry_edits.h"
#include "state/shared_state.h"

namespace vu {

frmRename::frmRename(QWidget* parent)
    : NameDialog({"frmRename", "名前変更", 4485, 1080, 1935, 2790, 120, 120, 4215, 330, 11.25, 1680, 3000,
                  600, 1215, 375, 9},
                 parent) {
  setTabOrder(Text1, Command1);
  setTabOrder(Command1, Command2);
  Text1->setText(QString::fromUtf8(Shared().RenameFrom));
  Text1->setFocus(Qt::OtherFocusReason);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setSingleShot(true);
  Timer1->setInterval(1);
  // The End key passes NameDialog's event filter, which takes just Enter and Escape, and reaches
  // the box's own key handling, which moves the caret and drops a selection.
  connect(Timer1, &QTimer::timeout, this, [this] {
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(Text1, &end);
  });
  Timer1->start();
}

void frmRename::Ok() {
  auto& s = Shared();
  fileops::RenameEntry(fileops::CommandFs(), s.SourceDir, s.RenameFrom, text());
  accept();
}

}  // namespace vu
