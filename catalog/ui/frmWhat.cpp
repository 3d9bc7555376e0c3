/*
 * Builds a small fixed-size prompt from twip rectangles and runs it modally. The answer travels
 * through the shared state rather than a return value: ShowPrompt stores a default there, and the
 * accept button's handler overwrites it. The dialog lives on ShowPrompt's stack, so its controls
 * are gone once the call returns.
 */
#include "catalog/ui/frmWhat.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui/twips.h"
#include "state/shared_state.h"

namespace vu {

using ui::TwipsRect;

frmWhat::frmWhat(QWidget* parent) : QDialog(parent) {
  setObjectName("frmWhat");
  setWindowTitle(" ");
  // Fixed, without minimize or maximize box and without a task-bar button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(TwipsRect(0, 0, 4680, 1500).size());
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(TwipsRect(120, 120, 4440, 255));
  Text1 = new QLineEdit(this);
  Text1->setObjectName("Text1");
  Text1->setGeometry(TwipsRect(120, 480, 4440, 315));
  Command1 = new QPushButton(QString::fromUtf8("決定"), this);
  Command1->setObjectName("Command1");
  Command1->setGeometry(TwipsRect(2040, 960, 1200, 375));
  Command1->setDefault(true);  // Enter in Text1
  Command2 = new QPushButton(QString::fromUtf8("キャンセル"), this);
  Command2->setObjectName("Command2");
  Command2->setGeometry(TwipsRect(3360, 960, 1200, 375));
  // Stored as UTF-8, the encoding ShowPrompt takes its arguments in, and before accept() lets
  // exec() return.
  connect(Command1, &QPushButton::clicked, this, [this] {
    Shared().PromptResult = Text1->text().toStdString();
    accept();
  });
  connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

void ShowPrompt(const std::string& question, const std::string& initial, const std::string& caption) {
  frmWhat dialog;
  if (!caption.empty()) dialog.setWindowTitle(QString::fromUtf8(caption));
  dialog.Label1->setText(QString::fromUtf8(question));
  dialog.Text1->setText(QString::fromUtf8(initial));
  dialog.Text1->selectAll();
  // Must come before exec(): cancelling or closing writes nothing, so this is what the caller then
  // reads.
  Shared().PromptResult = initial;
  dialog.exec();
}

}  // namespace vu
