/*
 * Lets the user start the target file, or a command line typed in its place, from a small modal
 * dialog. The constructor offers the path from the shared state and remembers the offered text;
 * Run compares the box with it to choose between the file as one word and a split line. The button
 * and the Enter key both lead to Run, and an accepted or rejected result closes the dialog.
 */
#include "launch/ui/frmExcute.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "fileops/ui/dialog_frame.h"
#include "launch/command_words.h"
#include "launch/ui/reaper.h"
#include "platform/fs/path.h"
#include "platform/process/start_program.h"
#include "platform/ui/fonts.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "state/shared_state.h"

namespace vu {

using ui::TwipsRect;

frmExcute::frmExcute(QWidget* parent) : QDialog(parent) {
  SetUpDialogFrame(this, {"frmExcute", "実行", 7410, 1065, 870, 3360});
  Text1 = new QLineEdit(this);
  Text1->setObjectName("Text1");
  Text1->setGeometry(TwipsRect(120, 120, 7170, 390));
  Text1->setFont(ui::DesignFont(ui::kPGothic, 11.25));
  // The filter sees Enter and Escape before the line edit and the dialog do.
  Text1->installEventFilter(this);
  auto button = [&](const char* name, const char* caption, double left) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(name);
    b->setGeometry(TwipsRect(left, 600, 1335, 375));
    return b;
  };
  Command1 = button("Command1", "実行", 4440);
  Command2 = button("Command2", "キャンセル", 5955);
  connect(Command1, &QPushButton::clicked, this, &frmExcute::Run);
  connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
  // Kept in its converted form, because Run compares it with the text of the box. A name that is
  // not valid UTF-8 would not match its own bytes after the conversion.
  offered_ = QString::fromUtf8(Shared().TargetFile);
  Text1->setText(offered_);
  Text1->setFocus(Qt::OtherFocusReason);
}

void frmExcute::Run() {
  const auto& s = Shared();
  const std::string line = Text1->text().toStdString();
  // As offered, the line is the file itself: its blanks name no other
  // program, and its bytes are the name's own even where they are not UTF-8.
  std::vector<std::string> words =
      Text1->text() == offered_ ? std::vector<std::string>{s.TargetFile} : launch::SplitCommandLine(line);
  // Both tests count: an empty target left as offered gives one empty word, while a line of blanks
  // gives no words at all.
  if (line.empty() || words.empty()) {
    reject();
    return;
  }
  const std::string dir = s.SourceDir.empty() ? ParentPath(s.TargetFile) : s.SourceDir;
  if (process::StartProgram(words, dir).ok())
    WatchStartedPrograms();
  else
    ui::MsgBox("実行できません", ui::MsgButtons::Ok, ui::MsgIcon::Critical, "注意");
  // The dialog closes after a failed start too, once the message has been answered.
  accept();
}

bool frmExcute::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Text1 && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      // Returning true ends the key press here; passed on, Enter could also press the dialog's
      // default button.
      Run();
      return true;
    }
    if (k->key() == Qt::Key_Escape) {
      reject();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace vu
