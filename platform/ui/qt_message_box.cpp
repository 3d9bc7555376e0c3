#include "platform/ui/qt_message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

#include "platform/ui/message_box.h"
#include "platform/ui/taskbar.h"

namespace vu::ui {
namespace {

struct ButtonSet {
  QMessageBox::StandardButton buttons[3];
  MsgAnswer answers[3];
  int count;
};

ButtonSet ButtonsOf(MsgButtons b) {
  using S = QMessageBox;
  switch (b) {
    case MsgButtons::Ok: return {{S::Ok}, {MsgAnswer::Ok}, 1};
    case MsgButtons::OkCancel: return {{S::Ok, S::Cancel}, {MsgAnswer::Ok, MsgAnswer::Cancel}, 2};
    case MsgButtons::YesNo: return {{S::Yes, S::No}, {MsgAnswer::Yes, MsgAnswer::No}, 2};
    case MsgButtons::YesNoCancel:
      return {{S::Yes, S::No, S::Cancel}, {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel}, 3};
    case MsgButtons::RetryCancel: return {{S::Retry, S::Cancel}, {MsgAnswer::Retry, MsgAnswer::Cancel}, 2};
    case MsgButtons::AbortRetryIgnore:
      return {{S::Abort, S::Retry, S::Ignore}, {MsgAnswer::Abort, MsgAnswer::Retry, MsgAnswer::Ignore}, 3};
  }
  return {{S::Ok}, {MsgAnswer::Ok}, 1};
}

QMessageBox::Icon IconOf(MsgIcon i) {
  switch (i) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

// Japanese text may wrap between any two characters, which can split a
// word, and the box wraps every line wider than half the screen. A line
// that fits the box's widest size stays whole: the box then breaks only
// where the text has a line break, which is between sentences.
void KeepLinesWhole(QMessageBox& box, const QString& text) {
  auto* label = box.findChild<QLabel*>("qt_msgbox_label");
  if (!label) return;
  const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
  const int screen_width = screen ? screen->availableGeometry().width() : 1280;
  // The box's own limit, less its icon and margins.
  const int room = (screen_width <= 1024 ? screen_width : std::min(screen_width - 480, 1000)) - 120;
  const QFontMetrics fm(label->font());
  int widest = 0;
  for (const QString& line : text.split('\n')) widest = std::max(widest, fm.horizontalAdvance(line) + 2);
  if (widest <= room) label->setMinimumWidth(widest);
}

MsgAnswer Show(const MsgRequest& r) {
  // Over the active window; between two boxes there may be none, and then
  // over the dialog that waits for the answer.
  QWidget* parent = QApplication::activeWindow();
  if (!parent) parent = QApplication::activeModalWidget();
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromUtf8(r.title));
  KeepDialogOutOfTaskbar(&box);
  QString text = QString::fromUtf8(r.text);
  text.replace("\r\n", "\n").replace('\r', '\n');
  box.setText(text);
  KeepLinesWhole(box, text);
  box.setIcon(IconOf(r.icon));
  ButtonSet set = ButtonsOf(r.buttons);
  for (int i = 0; i < set.count; ++i) box.addButton(set.buttons[i]);
  int def = (r.default_button >= 0 && r.default_button < set.count) ? r.default_button : 0;
  box.setDefaultButton(set.buttons[def]);
  auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
  for (int i = 0; i < set.count; ++i) {
    if (set.buttons[i] == clicked) return set.answers[i];
  }
  // Closed without a button (Esc on a box with Cancel, or the close box).
  return set.answers[set.count - 1];
}

}  // namespace

void InstallQtMessageBox() { SetMsgHandler(Show); }

}  // namespace vu::ui
