#include "fileops/ui/frmFileMove.h"

#include "fileops/jobs.h"
#include "fileops/ui/frmFileProgress.h"
#include "platform/ui/dir_list_box.h"
#include "state/shared_state.h"

namespace vu {

namespace {

using C = DirPicker::Control;

DirPicker::Design FileMoveDesign() {
  return {"frmFileMove", "移動", 5400, 3690, false, false, 4000, 3000,
          {C::MakeDir, C::Cancel, C::Ok, C::File, C::Dir, C::Drive}};
}

}  // namespace

frmFileMove::frmFileMove(QWidget* parent) : DirPicker(FileMoveDesign(), parent) {}

void frmFileMove::Ok() {
  auto& s = Shared();
  fileops::MoveJob job(fileops::CommandFs(), s.SourceDir, s.SelectedNames, HighlightedDir());
  RunFileJob(job, "移動中", this);
  ShowJobNotices(job);
  if (job.stopped()) {
    // What is left stays in the snapshot, so a second OK goes on there.
    s.SelectedNames.erase(s.SelectedNames.begin(),
                          s.SelectedNames.begin() + static_cast<long>(job.resume_at()));
    activateWindow();  // back from the box, ready for another destination
    Dir1->setFocus(Qt::OtherFocusReason);
    return;
  }
  accept();
}

}  // namespace vu
