/*
 * Sets up a directory picker whose answer leaves through PickedDir in the shared state.
 */
#include "fileops/ui/frmSetDir.h"

#include "state/shared_state.h"

namespace vu {

namespace {

using C = DirPicker::Control;

DirPicker::Design SetDirDesign() {
  DirPicker::Design d{"frmSetDir", "ディレクトリ指定", 5385, 3735, true, true, 1320, 2055,
                      {C::Drive, C::Cancel, C::Ok, C::File, C::Dir, C::MakeDir}};
  d.focus_by_timer = true;
  return d;
}

}  // namespace

frmSetDir::frmSetDir(QWidget* parent) : DirPicker(SetDirDesign(), parent) {}

void frmSetDir::Ok() {
  Shared().PickedDir = HighlightedDir();
  accept();
}

// Emptied so that a directory from an earlier pick can't pass for the answer to this one.
void frmSetDir::Cancelled() { Shared().PickedDir.clear(); }

}  // namespace vu
