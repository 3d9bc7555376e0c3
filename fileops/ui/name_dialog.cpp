/*
 * Builds the text box and two buttons from a Design and routes both clicks and keys to the same
 * two ends, Ok() and reject(). Ok() belongs to the derived dialog, which must close the dialog
 * itself; frmMakeDir2 leaves it open after some failures.
 */
#include "fileops/ui/name_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "fileops/ui/dialog_frame.h"
#include "platform/ui/fonts.h"
#include "platform/ui/twips.h"

namespace vu {

using ui::TwipsRect;

NameDialog::NameDialog(const Design& d, QWidget* parent) : QDialog(parent) {
  SetUpDialogFrame(this, {d.name, d.caption, d.width, d.height, d.left, d.top, d.sizable});
  Text1 = new QLineEdit(this);
  Text1->setObjectName("Text1");
  Text1->setGeometry(TwipsRect(d.text_left, d.text_top, d.text_width, d.text_height));
  Text1->setFont(ui::DesignFont(ui::kPGothic, d.text_points));
  Text1->installEventFilter(this);
  QFont font = ui::DesignFont(ui::kPGothic, d.button_points, true);
  Command1 = new QPushButton(QString::fromUtf8("ＯＫ"), this);
  Command1->setObjectName("Command1");
  Command1->setFont(font);
  Command1->setGeometry(TwipsRect(d.ok_left, d.buttons_top, d.button_width, d.button_height));
  Command2 = new QPushButton(QString::fromUtf8("キャンセル"), this);
  Command2->setObjectName("Command2");
  Command2->setFont(font);
  Command2->setGeometry(TwipsRect(d.cancel_left, d.buttons_top, d.button_width, d.button_height));
  // The virtual call is made at click time, when the derived object is complete, so it reaches
  // that class's Ok().
  connect(Command1, &QPushButton::clicked, this, [this] { Ok(); });
  connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

// Gives the text as UTF-8, untrimmed; an empty box gives an empty string, which each Ok() has to
// handle.
std::string NameDialog::text() const { return Text1->text().toStdString(); }

// Handles keys of the text box alone; with the focus on a button, Enter and Escape get QDialog's
// usual treatment.
bool NameDialog::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Text1 && e->type() == QEvent::KeyPress) {
    int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Ok();
      return true;
    }
    if (key == Qt::Key_Escape) {
      reject();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace vu
