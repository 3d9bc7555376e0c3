// The base of the five directory pickers (frmToCopy, frmFileMove,
// frmUnpack, frmSetDir, frmSettingAlfa): one layout, one keyboard scheme,
// and per member its design (caption, size, place, tab order, keys) and its
// OK. The close box is キャンセル.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QPushButton;
class QTimer;

namespace vu {

namespace ui {
class DirListBox;
class DriveListBox;
class FileListBox;
}  // namespace ui

class DirPicker : public QDialog {
  Q_OBJECT
 public:
  enum class Control { Drive, Dir, File, Ok, Cancel, MakeDir };
  struct Design {
    const char* name;
    const char* caption;
    double width, height;  // twips
    bool sizable;
    bool in_taskbar;
    double left, top;
    std::vector<Control> tab_order;  // the first has the focus at opening
    bool file_follows_highlight = false;  // frmToCopy, frmSettingAlfa
    bool focus_by_timer = false;          // frmSetDir, frmSettingAlfa: the load timer focuses Dir1
    bool program_picker = false;          // frmSettingAlfa: its own keys, no ディレクトリ作成(K)
  };

  DirPicker(const Design& design, QWidget* parent = nullptr);

  // The load step: the file manager's drive and listed directory.
  void Load(char drive, const std::string& dir);

  // The highlighted directory with a trailing separator.
  std::string HighlightedDir() const;

  ui::DriveListBox* Drive1;
  ui::DirListBox* Dir1;
  ui::FileListBox* File1;
  QPushButton* Command1;  // ＯＫ
  QPushButton* Command2;  // キャンセル
  QPushButton* Command3;  // ディレクトリ作成(K); nullptr in frmSettingAlfa
  QTimer* Timer1;

 protected:
  // OK of the member; it closes the dialog (accept) or keeps it open.
  virtual void Ok() = 0;
  // What キャンセル clears before closing.
  virtual void Cancelled() {}

  void reject() override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QWidget* ControlOf(Control c) const;
  bool DirCharacter(QKeyEvent* e);
  void SelectDriveDigit(int digit);
  void DriveChanged(char letter);
  void MakeDirectory();
  void TimerStep();
  void PostTab();

  Design design_;
  char drive_ = 0;
};

// Opens a picker modally after its load step with the file manager's drive
// and listed directory; the dialog is made when it opens and destroyed when
// it closes.
template <typename Picker>
void ShowPicker(QWidget* parent, char drive, const std::string& dir) {
  Picker dialog(parent);
  dialog.Load(drive, dir);
  dialog.exec();
}

}  // namespace vu
