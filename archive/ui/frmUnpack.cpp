/*
 * Sets up DirPicker with its list of controls and, on OK, unpacks the shared selection before
 * closing; results are dropped, as errors have already been shown.
 */
#include "archive/ui/frmUnpack.h"

#include "archive/archiver.h"
#include "archive/pack_unpack.h"
#include "state/shared_state.h"

namespace vu {

namespace {
using C = DirPicker::Control;
}

frmUnpack::frmUnpack(QWidget* parent)
    : DirPicker({"frmUnpack", "解凍先ディレクトリを選択", 5430, 3720, true, false, 4000, 3000,
                 {C::Dir, C::File, C::Ok, C::Cancel, C::MakeDir, C::Drive}},
                parent) {}

void frmUnpack::Ok() {
  auto& s = Shared();
  UnpackEntries(s.SourceDir, s.SelectedNames, HighlightedDir(), RunArchiver);
  accept();
}

}  // namespace vu
