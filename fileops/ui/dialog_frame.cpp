#include "fileops/ui/dialog_frame.h"

#include <QDialog>

#include "platform/ui/taskbar.h"
#include "platform/ui/twips.h"

namespace vu {

void SetUpDialogFrame(QDialog* dialog, const DialogFrame& f) {
  dialog->setObjectName(f.name);
  dialog->setWindowTitle(QString::fromUtf8(f.caption));
  Qt::WindowFlags flags = (f.in_taskbar ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  if (f.sizable) flags |= Qt::WindowMinMaxButtonsHint;
  dialog->setWindowFlags(flags);
  QSize size = ui::TwipsRect(0, 0, f.width, f.height).size();
  if (f.sizable)
    dialog->resize(size);
  else
    dialog->setFixedSize(size);
  dialog->move(ui::TwipsToPixels(f.left), ui::TwipsToPixels(f.top));
  // Transient for its owner (the parent) and, unless it asks for a button,
  // kept out of the task bar.
  if (!f.in_taskbar) ui::KeepDialogOutOfTaskbar(dialog);
}

}  // namespace vu
