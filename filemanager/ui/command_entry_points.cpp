// Entry points filled by the subsystems that own these windows. Each file
// command follows one pattern: save the list position, take the snapshot
// and SourceDir, open the command's dialog, hide the list, re-read it where
// the directory may have changed, and let the deferred restore put back
// position and focus.
#include "filemanager/ui/command_entry_points.h"

#include <QPushButton>

#include <set>

#include "archive/ui/frmPack.h"
#include "archive/ui/frmUnpack.h"
#include "filelist/selection.h"
#include "filemanager/ui/entry_list.h"
#include "filemanager/ui/frmNowFiles.h"
#include "fileops/jobs.h"
#include "fileops/snapshot.h"
#include "fileops/ui/frmFileMove.h"
#include "fileops/ui/frmFileProgress.h"
#include "fileops/ui/frmJampDir.h"
#include "fileops/ui/frmMakeDir2.h"
#include "fileops/ui/frmRename.h"
#include "fileops/ui/frmSetDir.h"
#include "fileops/ui/frmToCopy.h"
#include "fileops/ui/frmZokusei.h"
#include "launch/ui/frmExcute.h"
#include "launch/ui/frmKakutyou.h"
#include "launch/ui/frmRunMenu.h"
#include "platform/drives/drives.h"
#include "platform/fs/path.h"
#include "platform/process/task_window.h"
#include "platform/ui/dir_list_box.h"
#include "platform/ui/drive_list_box.h"
#include "platform/ui/message_box.h"
#include "state/shared_state.h"
#include "viewer/ui/frmView.h"

namespace vu {

namespace {

std::vector<std::string> ListedTexts(const frmNowFiles& w) {
  std::vector<std::string> texts;
  for (const auto& e : w.List1->entryModel()->entries()) texts.push_back(e.text);
  return texts;
}

// The first part of every command on the snapshot. False when there is
// nothing to work on; the list is then put back as it was.
bool TakeCommandSnapshot(frmNowFiles& w) {
  auto& s = Shared();
  w.SaveListPosition();
  s.SourceDir = WithSeparator(w.Dir1->path());
  auto names = fileops::TakeSnapshot(ListedTexts(w), w.List1->markedRows(), w.List1->currentRow(),
                                     s.SelectedCount);
  if (!names) {
    w.HideListAndRestoreLater();
    return false;
  }
  s.SelectedNames = std::move(*names);
  return true;
}

// Where the current row goes when the snapshot's entries leave the list.
void PositionAfterRemoval() {
  auto& s = Shared();
  auto p = fileops::PositionAfterRemoval(static_cast<int>(s.SelectedNames.size()), s.SavedListIndex,
                                         s.SavedTopIndex);
  s.SavedListIndex = p.current;
  s.SavedTopIndex = p.top;
}

void TakeDriveBoxOutOfTabOrder(frmNowFiles& w) { w.Drive1->setFocusPolicy(Qt::NoFocus); }

void RereadAndRestore(frmNowFiles& w) {
  w.List1->setVisible(false);
  w.RefreshFileList();
  w.HideListAndRestoreLater();
}

// After a delete that was stopped: the list is read again and the entries
// still there keep their marks.
void RereadKeepingMarks(frmNowFiles& w, const std::vector<std::string>& marked) {
  std::set<std::string> keep(marked.begin(), marked.end());
  w.List1->setVisible(false);
  w.RefreshFileList();
  const auto& entries = w.List1->entryModel()->entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!keep.count(entries[i].text)) continue;
    w.List1->setMarked(static_cast<int>(i), true);
    CountToggle(Shared(), entries[i], true);
  }
  w.HideListAndRestoreLater();
}

}  // namespace

void CopyCommand(frmNowFiles& w) {
  if (!TakeCommandSnapshot(w)) return;
  ShowPicker<frmToCopy>(&w, w.Drive1->drive(), w.Dir1->path());
  RereadAndRestore(w);
}

void MoveCommand(frmNowFiles& w) {
  if (!TakeCommandSnapshot(w)) return;
  PositionAfterRemoval();
  ShowPicker<frmFileMove>(&w, w.Drive1->drive(), w.Dir1->path());
  RereadAndRestore(w);
}

void DeleteCommand(frmNowFiles& w) {
  if (!TakeCommandSnapshot(w)) return;
  auto& s = Shared();
  std::string question = " " + std::to_string(s.SelectedNames.size()) + "件削除します";
  if (ui::MsgBox(question, ui::MsgButtons::OkCancel, ui::MsgIcon::None, ui::kProgramTitle) != ui::MsgAnswer::Ok) {
    w.HideListAndRestoreLater();  // nothing deleted; the marks stay
    return;
  }
  TakeDriveBoxOutOfTabOrder(w);
  w.List1->setVisible(false);
  fileops::DeleteJob job(fileops::CommandFs(), s.SourceDir, s.SelectedNames);
  RunFileJob(job, "削除中", &w);
  if (job.cancelled()) {
    ShowJobNotices(job);  // what was deleted, and that the rest stays
    RereadKeepingMarks(w, s.SelectedNames);  // the list position stays as it was
    return;
  }
  PositionAfterRemoval();
  RereadAndRestore(w);
}

void RenameCommand(frmNowFiles& w) {
  const ListEntry* e = w.CurrentEntry();
  if (!e || e->text == kParentEntry) {
    w.FocusList();
    return;
  }
  auto& s = Shared();
  TakeDriveBoxOutOfTabOrder(w);
  w.SaveListPosition();
  s.SourceDir = WithSeparator(w.Dir1->path());
  s.RenameFrom = EntryName(e->text);
  frmRename dialog(&w);
  dialog.exec();
  RereadAndRestore(w);
}

void MakeDirCommand(frmNowFiles& w) {
  frmMakeDir2 dialog(w.Dir1->path(), &w);
  dialog.exec();
  w.SaveListPosition();
  TakeDriveBoxOutOfTabOrder(w);
  RereadAndRestore(w);
}

void AttributesCommand(frmNowFiles& w) {
  if (!TakeCommandSnapshot(w)) return;
  frmZokusei dialog(&w);
  dialog.exec();
  w.HideListAndRestoreLater();  // not re-read: the marks stay
}

void JumpCommand(frmNowFiles& w) {
  auto& s = Shared();
  w.SaveListPosition();
  auto jump = [&w](const std::string& dir) {
    if (auto d = drives::DriveTable::Instance().DriveOf(dir)) w.Drive1->setDrive(d->letter);
    // A directory that no longer exists leaves the drive's current one.
    w.Dir1->setPath(dir);
    w.ShowDriveSpace();
  };
  frmJampDir dialog(jump, [&w, &dialog] { ShowPicker<frmSetDir>(&dialog, w.Drive1->drive(), w.Dir1->path()); },
                    &w);
  dialog.exec();
  if (s.JumpDone) {
    s.JumpDone = false;
    w.RefreshFileList();
    s.SavedTopIndex = 0;
    s.SavedListIndex = 0;
  }
  w.HideListAndRestoreLater();
}

void PackCommand(frmNowFiles& w) {
  if (!TakeCommandSnapshot(w)) return;
  frmPack dialog(&w);
  dialog.exec();
  RereadAndRestore(w);
}

void UnpackCommand(frmNowFiles& w) {
  if (!TakeCommandSnapshot(w)) return;
  ShowPicker<frmUnpack>(&w, w.Drive1->drive(), w.Dir1->path());
  RereadAndRestore(w);
}

void ViewCommand(frmNowFiles& w) {
  w.SaveListPosition();
  const ListEntry* e = w.CurrentEntry();
  if (!e || IsDirEntry(e->text)) {
    w.FocusList();
  } else {
    auto& s = Shared();
    s.SourceDir = WithSeparator(w.Dir1->path());
    s.TargetFile = s.SourceDir + e->text;
    if (ViewFile(&w, s.TargetFile)) {
      RereadAndRestore(w);  // its size and date changed
      return;
    }
  }
  w.HideListAndRestoreLater();
}

void ShowExcuteDialog(frmNowFiles& w) {
  frmExcute dialog(&w);
  dialog.exec();
  w.TakeKeyboardBack();
}

void ShowRunMenu(frmNowFiles& w) {
  frmRunMenu menu(&w);
  menu.exec();
}

void BringTaskToFront(std::int64_t task_id) { process::ActivateTaskWindow(static_cast<pid_t>(task_id)); }

void ShowAssocList(frmNowFiles& w) {
  frmKakutyou list(&w);
  list.exec();
  w.TakeKeyboardBack();
}

}  // namespace vu
