// The text viewer frmView: one file's text, editable, written back when the
// window is closed with "戻る(F1)" (or its close box) after a change and the
// user agrees. Modal, with a maximize box and no minimize box, not in the
// task bar; it keeps its placement, state and font in "frmView".
#pragma once

#include <QDialog>

#include <string>

#include "viewer/text_file.h"

class QAction;
class QMenuBar;
class QPlainTextEdit;

namespace vu {

class WindowPlacer;

class frmView : public QDialog {
  Q_OBJECT
 public:
  frmView(std::string path, viewer::TextFile file, QWidget* parent = nullptr);

  // The load: the menu caption, the text, the caption, placement, state, font.
  void Load();

  void ReturnCommand();     // ppReturn, F1: close, offering to save a change
  void MaxWindowCommand();  // pppMaxWindow, F2: maximized <-> normal
  void FontCommand();       // ppFontChange

  // The box's text as the file would get it (line breaks as "\n").
  std::string EditedText() const;
  bool saved() const { return saved_; }

  QMenuBar* menuBar;
  QAction* ppReturn;
  QAction* pppMaxWindow;
  QAction* ppFontChange;
  QPlainTextEdit* Text1;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void done(int result) override;

 private:
  WindowPlacer* placer_ = nullptr;
  void ShowMaxCaption();
  // True when the window may close: nothing changed, the user declined to
  // save, or the save went through.
  bool MayClose();
  bool Save();

  std::string path_;
  viewer::TextFile file_;
  bool saved_ = false;
};

// The viewer for `path`: the file read and shown in frmView, or the
// message that says why it is not (too large, cannot be read). True when
// the file was written back.
bool ViewFile(QWidget* parent, const std::string& path);

}  // namespace vu
