// Entry points filled by the subsystems that own these windows. None of them
// is built yet: each is named here so that its issue has one place to fill.
#include "app/ui/command_entry_points.h"

#include "app/ui/frmNowFiles.h"

namespace vu {

void CopyCommand(frmNowFiles& w) { w.FocusList(); }        // copy: frmToCopy
void MoveCommand(frmNowFiles& w) { w.FocusList(); }        // move: frmToMove
void DeleteCommand(frmNowFiles& w) { w.FocusList(); }      // delete
void RenameCommand(frmNowFiles& w) { w.FocusList(); }      // rename
void MakeDirCommand(frmNowFiles& w) { w.FocusList(); }     // make directory
void AttributesCommand(frmNowFiles& w) { w.FocusList(); }  // attributes
void JumpCommand(frmNowFiles& w) { w.FocusList(); }        // jump directories
void PackCommand(frmNowFiles& w) { w.FocusList(); }        // pack: frmPack
void UnpackCommand(frmNowFiles& w) { w.FocusList(); }      // unpack: frmUnpack
void ViewCommand(frmNowFiles& w) { w.FocusList(); }        // text viewer: frmView
void ShowExcuteDialog(frmNowFiles&) {}                     // run a command line: frmExcute
void ShowRunMenu(frmNowFiles&) {}                          // launch menu: frmRunMenu
void BringTaskToFront(std::int64_t) {}                     // launch: the started program's window
void ShowAssocList(frmNowFiles& w) { w.FocusList(); }      // associations: frmKakutyou

}  // namespace vu
