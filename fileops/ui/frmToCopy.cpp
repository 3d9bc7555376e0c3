/*
 * Picks a destination and runs the copy from within OK, while the picker is still open.
 */
#include "fileops/ui/frmToCopy.h"

#include "fileops/jobs.h"
#include "fileops/ui/frmFileProgress.h"
#include "state/shared_state.h"

namespace vu {

namespace {

using C = DirPicker::Control;

DirPicker::Design ToCopyDesign() {
  DirPicker::Design d{"frmToCopy", "コピー先", 5385, 3705, false, false, 4000, 3000,
                      {C::Dir, C::File, C::Ok, C::Cancel, C::Drive, C::MakeDir}};
  d.file_follows_highlight = true;
  return d;
}

}  // namespace

frmToCopy::frmToCopy(QWidget* parent) : DirPicker(ToCopyDesign(), parent) {}

void frmToCopy::Ok() {
  auto& s = Shared();
  fileops::CopyJob job(fileops::CommandFs(), s.SourceDir, s.SelectedNames, HighlightedDir());
  RunFileJob(job, "コピー中", this);
  // Read after the run, when the notices are complete; the job is a local, so RunFileJob must be
  // finished with it by now.
  ShowJobNotices(job);
  accept();
}

}  // namespace vu
