// The pickers of the file commands. Each is opened modally by its Show
// function with the file manager's drive and listed directory; a dialog is
// made when it opens and destroyed when it closes.
//
//   frmToCopy   copies SelectedNames into the highlighted directory
//   frmFileMove moves them; a move that stopped keeps the dialog open with
//               the entries still to go
//   frmSetDir   sets PickedDir
//   frmSettingAlfa sets PickedProgram
#pragma once

#include <string>

#include "fileops/jobs.h"
#include "fileops/ui/dir_picker.h"

namespace vu {

class frmToCopy : public DirPicker {
  Q_OBJECT
 public:
  explicit frmToCopy(QWidget* parent = nullptr);

 protected:
  void Ok() override;
};

class frmFileMove : public DirPicker {
  Q_OBJECT
 public:
  explicit frmFileMove(QWidget* parent = nullptr);

 protected:
  void Ok() override;
};

class frmSetDir : public DirPicker {
  Q_OBJECT
 public:
  explicit frmSetDir(QWidget* parent = nullptr);

 protected:
  void Ok() override;
  void Cancelled() override;
};

class frmSettingAlfa : public DirPicker {
  Q_OBJECT
 public:
  explicit frmSettingAlfa(QWidget* parent = nullptr);

 protected:
  void Ok() override;
  void Cancelled() override;
};

// Opens a picker modally after its load step.
template <typename Picker>
void ShowPicker(QWidget* parent, char drive, const std::string& dir) {
  Picker dialog(parent);
  dialog.Load(drive, dir);
  dialog.exec();
}

// The box a copy or move ends with when it has something to tell.
void ShowJobNotices(const fileops::Job& job);

}  // namespace vu
