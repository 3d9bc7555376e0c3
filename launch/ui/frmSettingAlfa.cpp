/*
 * Sets up the shared DirPicker as a program picker and adds a hint label below its controls. The
 * base class supplies the lists and buttons; the two overrides only write the result to
 * Shared().PickedProgram.
 */
#include "launch/ui/frmSettingAlfa.h"

#include <QLabel>

#include "platform/ui/file_list_box.h"
#include "platform/ui/fonts.h"
#include "platform/ui/twips.h"
#include "state/shared_state.h"

namespace vu {

namespace {

using C = DirPicker::Control;

DirPicker::Design SettingAlfaDesign() {
  DirPicker::Design d{"frmSettingAlfa", "設定／参照", 5385, 3675, false, true, 1965, 1590,
                      {C::Drive, C::Cancel, C::Ok, C::Dir, C::File}};
  d.file_follows_highlight = true;
  d.focus_by_timer = true;
  d.program_picker = true;
  return d;
}

}  // namespace

frmSettingAlfa::frmSettingAlfa(QWidget* parent) : DirPicker(SettingAlfaDesign(), parent) {
  auto* label = new QLabel(QString::fromUtf8("［ＴＡＢ］カーソル移動"), this);
  label->setObjectName("Label1");
  label->setFont(ui::DesignFont(ui::kPGothic, 11.25));
  label->setGeometry(ui::TwipsRect(120, 3240, 2175, 255));
}

void frmSettingAlfa::Ok() {
  // currentRow() is -1 when no file is current; the result is then the directory part alone. No
  // separator is added between the two parts.
  int row = File1->currentRow();
  Shared().PickedProgram = HighlightedDir() + (row >= 0 ? File1->fileName(row) : std::string());
  accept();
}

void frmSettingAlfa::Cancelled() { Shared().PickedProgram.clear(); }

}  // namespace vu
