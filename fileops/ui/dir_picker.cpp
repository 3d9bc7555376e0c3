/*
 * Joins a drive list, a directory list and a file list into one picker and maps keys to its
 * actions. Choosing a drive moves Dir1 to that drive's current directory, and Dir1's pathChanged
 * signal hands the path on to File1. Load sets the starting drive, directory and focus, so it
 * comes after construction and before the dialog opens. Key presses in the three lists pass
 * through eventFilter first, which leaves those in Dir1 to DirCharacter.
 */
#include "fileops/ui/dir_picker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "fileops/ui/dialog_frame.h"
#include "fileops/ui/frmFileProgress.h"
#include "fileops/ui/frmMakeDir.h"
#include "platform/drives/drives.h"
#include "platform/fs/path.h"
#include "platform/ui/dir_list_box.h"
#include "platform/ui/drive_list_box.h"
#include "platform/ui/file_list_box.h"
#include "platform/ui/fonts.h"
#include "platform/ui/twips.h"
#include "state/shared_state.h"

namespace vu {

using ui::TwipsRect;

DirPicker::DirPicker(const Design& design, QWidget* parent) : QDialog(parent), design_(design) {
  SetUpDialogFrame(this, {design.name, design.caption, design.width, design.height, design.left,
                          design.top, design.sizable, design.in_taskbar});

  Drive1 = new ui::DriveListBox(this);
  Drive1->setObjectName("Drive1");
  Drive1->setGeometry(TwipsRect(120, 120, 2895, 345));
  Dir1 = new ui::DirListBox(this);
  Dir1->setObjectName("Dir1");
  Dir1->setGeometry(TwipsRect(120, 480, 2895, 2580));
  File1 = new ui::FileListBox(this);
  File1->setObjectName("File1");
  File1->setGeometry(TwipsRect(3120, 120, 2175, 2985));
  QFont buttons = ui::DesignFont(ui::kPGothic, 9, true);
  auto button = [&](const char* name, const char* caption, double l, double t, double w, double h) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(name);
    b->setFont(buttons);
    b->setGeometry(TwipsRect(l, t, w, h));
    return b;
  };
  Command1 = button("Command1", "ＯＫ", 2520, 3240, 1332, 372);
  Command2 = button("Command2", "キャンセル", 3960, 3240, 1332, 372);
  Command3 = design.program_picker ? nullptr
                                   : button("Command3", "ディレクトリ作成(K)", 240, 3240, 1815, 375);
  if (design.program_picker) {
    File1->setPattern("*.EXE;*.COM;*.BAT");
    File1->setIncludeExecutables(true);
    File1->setFont(ui::DesignFont(ui::kPGothic, 11.25));
  }
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setSingleShot(true);
  Timer1->setInterval(1);
  connect(Timer1, &QTimer::timeout, this, &DirPicker::TimerStep);

  // Tab order as designed; every control takes the focus from the keyboard.
  QWidget* previous = nullptr;
  // Links each control to the one before it; a null one, as Command3 in the program picker, is
  // skipped without breaking the chain. With MakeDir, Cancel, Ok the links are Command3 to
  // Command2, then Command2 to Command1.
  for (Control c : design.tab_order) {
    QWidget* w = ControlOf(c);
    if (!w) continue;
    w->setFocusPolicy(Qt::StrongFocus);
    if (previous) setTabOrder(previous, w);
    previous = w;
  }

  // Ok may run a job whose nested event loop still delivers events, so a click then must not start
  // a second job inside the first.
  connect(Command1, &QPushButton::clicked, this, [this] {
    if (!FileJobRunning()) Ok();
  });
  connect(Command2, &QPushButton::clicked, this, &DirPicker::reject);
  if (Command3) connect(Command3, &QPushButton::clicked, this, &DirPicker::MakeDirectory);
  connect(Drive1, &ui::DriveListBox::driveChanged, this, &DirPicker::DriveChanged);
  connect(Dir1, &ui::DirListBox::pathChanged, this, [this](const std::string& p) { File1->setPath(p); });
  if (design.file_follows_highlight) {
    connect(Dir1, &QListWidget::currentRowChanged, this, [this] { File1->setPath(Dir1->highlightedPath()); });
  }
  Dir1->installEventFilter(this);
  File1->installEventFilter(this);
  Drive1->installEventFilter(this);
}

QWidget* DirPicker::ControlOf(Control c) const {
  switch (c) {
    case Control::Drive: return Drive1;
    case Control::Dir: return Dir1;
    case Control::File: return File1;
    case Control::Ok: return Command1;
    case Control::Cancel: return Command2;
    case Control::MakeDir: return Command3;
  }
  return nullptr;
}

void DirPicker::Load(char drive, const std::string& dir) {
  if (drive) Drive1->putBack(drive);
  // Read back from the box, so that with drive 0 it holds the drive already shown there.
  drive_ = Drive1->drive();
  Dir1->setPath(dir);
  File1->setPath(Dir1->path());
  // front() needs a tab order with at least one entry.
  if (QWidget* first = ControlOf(design_.tab_order.front())) first->setFocus(Qt::OtherFocusReason);
  if (design_.focus_by_timer) Timer1->start();
}

std::string DirPicker::HighlightedDir() const { return WithSeparator(Dir1->highlightedPath()); }

// キャンセル, Esc and the close box all end here. While a job runs the dialog has to stay, since an Ok
// that started the job has not returned yet.
void DirPicker::reject() {
  if (FileJobRunning()) return;
  Cancelled();
  QDialog::reject();
}

void DirPicker::closeEvent(QCloseEvent* e) {
  // The close box is キャンセル.
  e->ignore();
  reject();
}

// drive_ is the last drive accepted, and it changes only after Dir1 has opened the new directory.
// Going from C to an unready A puts Drive1 back to C and leaves Dir1 alone.
void DirPicker::DriveChanged(char letter) {
  auto& table = drives::DriveTable::Instance();
  // A drive that is missing or not ready changes nothing.
  if (!table.IsReady(letter) || !Dir1->setPath(table.CurrentDir(letter))) {
    Drive1->putBack(drive_);
    return;
  }
  drive_ = letter;
}

void DirPicker::SelectDriveDigit(int digit) {
  char letter = static_cast<char>(digit == 0 ? 'J' : 'A' + digit - 1);
  if (drives::DriveTable::Instance().IsReady(letter)) Drive1->setDrive(letter);
}

void DirPicker::MakeDirectory() {
  // frmMakeDir reads this when its OK is pressed, so it must be set before the dialog opens.
  Shared().NewDirParent = WithSeparator(Dir1->path());
  ShowMakeDir(this);
  // Hidden until TimerStep has re-read it, also when no folder was made.
  Dir1->setVisible(false);
  Timer1->start();
}

void DirPicker::TimerStep() {
  Timer1->stop();
  // Only MakeDirectory hides Dir1, and the program picker has no way to it, so there only the
  // focus moves.
  if (!design_.program_picker) {
    Dir1->refresh();
    Dir1->setVisible(true);
  }
  Dir1->setFocus(Qt::OtherFocusReason);
}

void DirPicker::PostTab() {
  // Waits until the key press now being filtered is finished. The made-up Tab carries no text, so
  // DirCharacter returns false for it and the focus can move on.
  QTimer::singleShot(1, this, [this] {
    QWidget* target = focusWidget() ? focusWidget() : this;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(target, &tab);
  });
}

// True means the key is used up; false hands it to Dir1's own handling, as for the up and down
// arrows.
bool DirPicker::DirCharacter(QKeyEvent* e) {
  const int key = e->key();
  const QString text = e->text();
  if (key == Qt::Key_Left || key == Qt::Key_Right) {
    Dir1->openHighlighted();
    return true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (design_.program_picker)
      PostTab();  // on to File1
    else
      Command1->click();
    return true;
  }
  if (key == Qt::Key_Escape) {
    reject();
    return true;
  }
  if (key == Qt::Key_Backspace) {
    Dir1->setPath("..");
    return true;
  }
  if (text.size() != 1) return false;
  QChar c = text[0];
  if (c.isDigit()) {
    SelectDriveDigit(c.digitValue());
    return true;
  }
  // Space and K mean nothing in the program picker.
  if (design_.program_picker) return c == ' ' || c == 'K' || c == 'k';
  if (c == ' ') {
    Dir1->openHighlighted();
    return true;
  }
  if (c == 'K' || c == 'k') {
    MakeDirectory();
    return true;
  }
  return false;
}

bool DirPicker::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, e);
  auto* k = static_cast<QKeyEvent*>(e);
  const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
  const bool esc = k->key() == Qt::Key_Escape;
  if (watched == Dir1) return DirCharacter(k);
  if (design_.program_picker && watched == File1 && (enter || esc)) {
    enter ? Command1->click() : reject();
    return true;
  }
  // Enter steps on to the next control here, while in the other pickers it goes through to Drive1
  // itself.
  if (design_.program_picker && watched == Drive1 && (enter || esc)) {
    enter ? PostTab() : reject();
    return true;
  }
  if (watched == Drive1 && esc) {
    reject();
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace vu
