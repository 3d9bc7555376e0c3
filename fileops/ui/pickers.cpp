/*
 * Defines four directory pickers that differ in their Design and in what OK does with the
 * highlighted directory. Copy and move build a job from the shared SourceDir and SelectedNames,
 * run it with a progress dialog and then show its notices. The other two store their answer in the
 * shared state and empty it on cancel.
 */
#include "fileops/ui/pickers.h"

#include <QLabel>
#include <QListWidget>

#include "app/shared_state.h"
#include "fileops/jobs.h"
#include "fileops/ui/frmFileProgress.h"
#include "platform/ui/dir_list_box.h"
#include "platform/ui/file_list_box.h"
#include "platform/ui/fonts.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"

namespace vu {

using C = DirPicker::Control;

namespace {

DirPicker::Design ToCopyDesign() {
  DirPicker::Design d{"frmToCopy", "コピー先", 5385, 3705, false, false, 4000, 3000,
                      {C::Dir, C::File, C::Ok, C::Cancel, C::Drive, C::MakeDir}};
  d.file_follows_highlight = true;
  return d;
}

DirPicker::Design FileMoveDesign() {
  return {"frmFileMove", "移動", 5400, 3690, false, false, 4000, 3000,
          {C::MakeDir, C::Cancel, C::Ok, C::File, C::Dir, C::Drive}};
}

DirPicker::Design SetDirDesign() {
  DirPicker::Design d{"frmSetDir", "ディレクトリ指定", 5385, 3735, true, true, 1320, 2055,
                      {C::Drive, C::Cancel, C::Ok, C::File, C::Dir, C::MakeDir}};
  d.focus_by_timer = true;
  return d;
}

DirPicker::Design SettingAlfaDesign() {
  DirPicker::Design d{"frmSettingAlfa", "設定／参照", 5385, 3675, false, true, 1965, 1590,
                      {C::Drive, C::Cancel, C::Ok, C::Dir, C::File}};
  d.file_follows_highlight = true;
  d.focus_by_timer = true;
  d.program_picker = true;
  return d;
}

}  // namespace

// Joins the job's notices into one text and stays silent when there is none, so callers can call
// it after every run.
void ShowJobNotices(const fileops::Job& job) {
  std::string text = fileops::NoticeText(job.notices());
  if (!text.empty()) ui::MsgBox(text, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, ui::kProgramTitle);
}

frmToCopy::frmToCopy(QWidget* parent) : DirPicker(ToCopyDesign(), parent) {}

void frmToCopy::Ok() {
  auto& s = Shared();
  fileops::CopyJob job(fileops::CommandFs(), s.SourceDir, s.SelectedNames, HighlightedDir());
  RunFileJob(job, "コピー中", this);
  ShowJobNotices(job);
  accept();
}

frmFileMove::frmFileMove(QWidget* parent) : DirPicker(FileMoveDesign(), parent) {}

// Closes only when the job ran to its end. After a stop the dialog stays open, and the next OK
// builds a new job from the shortened SelectedNames and whatever directory is highlighted then.
void frmFileMove::Ok() {
  auto& s = Shared();
  fileops::MoveJob job(fileops::CommandFs(), s.SourceDir, s.SelectedNames, HighlightedDir());
  RunFileJob(job, "移動中", this);
  ShowJobNotices(job);
  // If five names were selected and resume_at() is 2, the first two are erased and the next OK
  // starts with the former third. resume_at() must not exceed the number of names, or the erase
  // range is invalid.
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

frmSetDir::frmSetDir(QWidget* parent) : DirPicker(SetDirDesign(), parent) {}

void frmSetDir::Ok() {
  Shared().PickedDir = HighlightedDir();
  accept();
}

void frmSetDir::Cancelled() { Shared().PickedDir.clear(); }

frmSettingAlfa::frmSettingAlfa(QWidget* parent) : DirPicker(SettingAlfaDesign(), parent) {
  auto* label = new QLabel(QString::fromUtf8("［ＴＡＢ］カーソル移動"), this);
  label->setObjectName("Label1");
  label->setFont(ui::DesignFont(ui::kPGothic, 11.25));
  label->setGeometry(ui::TwipsRect(120, 3240, 2175, 255));
}

// Joins directory and file name without adding a separator, relying on HighlightedDir() ending in
// one. With no current row, currentRow() is -1 and PickedProgram becomes the directory alone, so a
// result that isn't empty need not name a file.
void frmSettingAlfa::Ok() {
  int row = File1->currentRow();
  Shared().PickedProgram = HighlightedDir() + (row >= 0 ? File1->fileName(row) : std::string());
  accept();
}

// An empty PickedProgram marks the cancel, and a program picked earlier doesn't linger.
void frmSettingAlfa::Cancelled() { Shared().PickedProgram.clear(); }

}  // namespace vu
