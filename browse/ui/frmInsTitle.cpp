#include "browse/ui/frmInsTitle.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "browse/file_titles.h"
#include "catalog/ui/catalog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "state/shared_state.h"

namespace vu {

using ui::TwipsRect;
using ui::TwipsToPixels;

frmInsTitle::frmInsTitle(QWidget* browser) : QDialog(browser), name_(Shared().SelectedName) {
  setObjectName("frmInsTitle");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8("タイトル入力：") + QString::fromUtf8(name_));
  setFixedSize(TwipsRect(0, 0, 6000, 1200).size());
  if (browser) move(browser->geometry().topLeft() + QPoint(TwipsToPixels(1000), TwipsToPixels(1000)));
  Text1 = new QLineEdit(this);
  Text1->setObjectName("Text1");
  Text1->setGeometry(TwipsRect(120, 120, 5760, 315));
  Text1->setText(QString::fromUtf8(Shared().EditTitle));
  Command1 = new QPushButton(QString::fromUtf8("決定"), this);
  Command1->setObjectName("Command1");
  Command1->setGeometry(TwipsRect(3360, 600, 1200, 375));
  Command1->setDefault(true);  // Enter in the entry
  Command2 = new QPushButton(QString::fromUtf8("キャンセル"), this);
  Command2->setObjectName("Command2");
  Command2->setGeometry(TwipsRect(4680, 600, 1200, 375));
  connect(Command1, &QPushButton::clicked, this, &frmInsTitle::Store);
  connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
  // Once, after opening: End in the entry, so the caret follows the title.
  // Sent to the entry itself: until the window manager has activated the
  // dialog, the focus may still be the browser's list, where End would
  // move the row.
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(1);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, [this] {
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(Text1, &end);
  });
  Timer1->start();
  Text1->setFocus();
}

void frmInsTitle::Store() {
  auto& s = Shared();
  const std::string typed = Text1->text().toStdString();
  if (!s.DiskViewWhole) {
    ui::MsgBox("このディスクは最後まで読めなかったので、タイトルを付けられません", ui::MsgButtons::Ok, ui::MsgIcon::Critical,
               "エラー");
    reject();
    return;
  }
  browse::TitleEdit edit;
  catalog::Status st = browse::SetTitle(WorkingCatalog(), s.CurrentDisk, s.CurrentDirIndex - 1, name_, typed, edit);
  if (!st) {
    // Nothing was stored: the row keeps the title it had.
    ui::MsgBox(st.error, ui::MsgButtons::Ok, ui::MsgIcon::Critical, "エラー");
    reject();
    return;
  }
  s.EditTitle = edit.Title;
  accept();
}

}  // namespace vu
