// The file manager's commands whose windows belong to other subsystems
// (fileops, archive, viewer, launch, all on floors below this one). The
// window runs them from their keys, buttons and menu items.
#pragma once

#include <cstdint>

namespace vu {

class frmNowFiles;

// File commands (copy, move, delete, rename, make directory, attributes,
// jump directories): the snapshot, the dialog and the refresh.
void CopyCommand(frmNowFiles& w);
void MoveCommand(frmNowFiles& w);
void DeleteCommand(frmNowFiles& w);
void RenameCommand(frmNowFiles& w);
void MakeDirCommand(frmNowFiles& w);
void AttributesCommand(frmNowFiles& w);
void JumpCommand(frmNowFiles& w);

// Pack and unpack LZH archives (frmPack, frmUnpack).
void PackCommand(frmNowFiles& w);
void UnpackCommand(frmNowFiles& w);

// The text viewer.
void ViewCommand(frmNowFiles& w);

// The run-command dialog frmExcute, offering Shared().TargetFile.
void ShowExcuteDialog(frmNowFiles& w);

// The launch menu frmRunMenu for Shared().LaunchFile; it sets LaunchDone and
// LaunchTaskId when it started a program.
void ShowRunMenu(frmNowFiles& w);

// Brings the window of a started program to the front.
void BringTaskToFront(std::int64_t task_id);

// The association list frmKakutyou.
void ShowAssocList(frmNowFiles& w);

}  // namespace vu
