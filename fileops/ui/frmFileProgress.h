// The progress of a copy, move or delete, and the loop that runs one.
//
// RunFileJob steps the job from a 1 ms timer, up to 10 ms of work per tick,
// in an event loop of its own, so the windows keep drawing. While it runs no
// window takes input: only frmFileProgress's 中止/ESC, Esc in any window of
// the program and the progress window's close box act, each as 中止. After
// about 0.5 s frmFileProgress appears with the action ("コピー中", "移動中",
// "削除中"), the files and bytes done and the current name. The program
// ending in the middle (quit, or SIGTERM, SIGINT, SIGHUP) stops the job
// first, so no partial file stays; the signal then takes its course.
#pragma once

#include <QDialog>
#include <string>

#include "fileops/jobs.h"

class QLabel;
class QPushButton;

namespace vu {

class frmFileProgress : public QDialog {
  Q_OBJECT
 public:
  explicit frmFileProgress(const std::string& action, QWidget* parent = nullptr);

  void ShowProgress(std::uint64_t files, std::uint64_t bytes, const std::string& current);

  QLabel* Label1;  // the action
  QLabel* Label2;  // files and bytes done
  QLabel* Label3;  // the current name
  QPushButton* Command1;  // 中止/ESC

 signals:
  void cancelRequested();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

// Runs `job` to its end (or its 中止) as described above. `owner` is the
// window the progress window belongs to.
void RunFileJob(fileops::Job& job, const std::string& action, QWidget* owner);

// The one box a copy or move ends with when it has something to tell.
void ShowJobNotices(const fileops::Job& job);

// True while RunFileJob runs.
bool FileJobRunning();

// How long the work goes before frmFileProgress appears (tests shorten it).
void SetProgressDelayMs(int ms);

}  // namespace vu
