// The file manager window " ｢Vu｣ Ver.2.10": one list of one directory, one
// key per command. The logic it calls lives in filelist/ (listing,
// selection), filemanager/key_table and launch/assoc_table; this class holds
// the controls and their events.
#pragma once

#include <QWidget>
#include <map>
#include <string>

#include "filelist/listing.h"
#include "filemanager/key_table.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QPushButton;
class QTimer;

namespace vu {

namespace ui {
class DirListBox;
class DriveListBox;
}  // namespace ui

class EntryListView;

class frmNowFiles : public QWidget {
  Q_OBJECT
 public:
  explicit frmNowFiles(QWidget* parent = nullptr);

  // The load event after the single-instance check: height, fixed
  // associations, association table, drive space and the listing of the
  // working directory. The tray icon is the application's (trayWanted).
  void Load();

  // Listing (RefreshFileList, ShowDriveSpace) and commands.
  void RefreshFileList();
  void ShowDriveSpace();
  void RunCommand(FmCommand command, char drive = 0);

  // Window states.
  void HideToStrip();
  void Restore();
  void MinimizeToTray();
  bool isHiddenToStrip() const { return hidden_; }

  // Pieces the file commands use around their dialogs.
  void SaveListPosition();
  void HideListAndRestoreLater();  // List1 invisible, then the deferred restore
  void FocusList();
  // The keyboard back to the list after a dialog: a window manager may
  // leave no window active once the dialog has closed.
  void TakeKeyboardBack();
  const ListEntry* CurrentEntry() const;

  // Set by the application before it closes the window itself (the catalog),
  // so that the close does not end the program.
  void setUnloadingForCatalog(bool b) { unloading_ = b; }

  // Controls, under their designed names.
  EntryListView* List1;
  QLineEdit* Text1;
  ui::DriveListBox* Drive1;
  ui::DirListBox* Dir1;
  QGroupBox* Frame1;
  QGroupBox* Frame2;
  QLabel* Label1;   // size of the current entry
  QLabel* Label2;   // its date
  QLabel* Label7;   // capacity
  QLabel* Label8;   // free space
  QLabel* Label11;  // marked count
  QLabel* Label12;  // marked total
  QTimer* Timer1;   // deferred list restore
  QListWidget* ListView1;  // holds the focus while hidden
  QMenuBar* menuBar;
  std::map<FmCommand, QPushButton*> buttons;

 signals:
  void commandRun(FmCommand command);
  void catalogRequested();
  void quitRequested();
  void minimizeRequested();

 protected:
  bool event(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildControls();
  void ShowCurrentEntry();
  void ShowTotals();
  void CountMark(int row, bool then_move_down);
  void SelectAllOrNoneCommand();
  void DriveChange(char letter);
  void OpenCurrentEntry();
  void GoParent();
  void EnterDirectory();
  void RunCommandLine();
  void DeferredRestore();
  void SetListTabStops(bool on);

  bool all_selected_ = false;
  bool hidden_ = false;
  bool unloading_ = false;
  int restore_left_ = 0;
  int restore_top_ = 0;
};

}  // namespace vu
