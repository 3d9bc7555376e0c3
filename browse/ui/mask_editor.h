// The pattern-list editor and its entry dialog, one implementation for the
// browser's display masks (frmMask, frmTuika: kankyo.dat) and the duplicate
// search's options (frmMask2, frmTuika2: kankyo5.dat). Adding and removing
// change the file at once; closing writes the chosen mode.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "browse/pattern_list.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vu {

// The entry dialog: a pattern typed, appended to the file by "OK" or Enter.
class PatternEntry : public QDialog {
  Q_OBJECT
 public:
  PatternEntry(browse::MaskFile file, const char* caption, QWidget* parent);

  // The line added, as typed; empty after キャンセル or an empty entry.
  const std::string& added() const { return added_; }

  QLabel* Label1;
  QLineEdit* Text1;
  QPushButton* Command1;  // OK
  QPushButton* Command2;  // キャンセル

 private:
  void Confirm();

  browse::MaskFile file_;
  std::string added_;
};

class PatternEditor : public QDialog {
  Q_OBJECT
 public:
  // The list of `file`; `closed` runs after the mode has been written.
  PatternEditor(browse::MaskFile file, const char* caption, const char* entry_caption, QWidget* parent,
                std::function<void()> closed = {});

  // Opening: the file read (an empty one becomes "1"), its mode selected,
  // its patterns listed.
  void Load();
  void AddCommand();     // "追加"
  void RemoveCommand();  // "削除"

  QRadioButton* Option1;
  QRadioButton* Option2;
  QRadioButton* Option3;
  QListWidget* List1;
  QPushButton* Command1;  // 追加
  QPushButton* Command2;  // 削除

 protected:
  void done(int result) override;

 private:
  int SelectedMode() const;

  browse::MaskFile file_;
  const char* entry_caption_;
  std::function<void()> closed_;
};

// The display masks, modal over the browser; `refill` is its FillFileList.
class frmMask : public PatternEditor {
  Q_OBJECT
 public:
  frmMask(QWidget* parent, std::function<void()> refill);
};

// The duplicate search's options, modal over the catalog window.
class frmMask2 : public PatternEditor {
  Q_OBJECT
 public:
  explicit frmMask2(QWidget* parent);
};

}  // namespace vu
