// The progress of a copy, move or delete, and the loop that runs one.
//
// RunFileJob steps the job from a 1 ms timer, up to 10 ms of work per tick,
// in an event loop of its own, so the windows keep drawing. While it runs no
// window takes input: only frmFileProgress's 中止/ESC, Esc in any window of
// the program and the progress window's close box act, each as 中止. After
// about 0.5 s frmFileProgress appears with the action ("コピー中", "移動中",
// "削除中"), the current name, a bar over the whole job, the files and
// bytes done of the totals, the rate and the time left, updated at most ten
// times a second (fileops::ProgressMeter). The program
// ending in the middle (quit, or SIGTERM, SIGINT, SIGHUP) stops the job
// first, so no partial file stays; the signal then takes its course.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "fileops/jobs.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vu {

class frmFileProgress : public QDialog {
  Q_OBJECT
 public:
  explicit frmFileProgress(const std::string& action, QWidget* parent = nullptr);

  void ShowProgress(const fileops::ProgressTexts& texts, const std::string& current);

  QLabel* Label1;  // the action
  QLabel* Label2;  // files done of the total
  QLabel* Label3;  // the current name
  QLabel* Label4;  // bytes done of the total
  QLabel* Label5;  // the rate and the time left
  QProgressBar* ProgressBar1;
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

// The one box a job ends with when it has something to tell: what failed,
// what a move put back, and after 中止 what was done.
void ShowJobNotices(const fileops::Job& job);

// True while RunFileJob runs.
bool FileJobRunning();

// How long the work goes before frmFileProgress appears (tests shorten it).
void SetProgressDelayMs(int ms);

// The clock of the progress window, in milliseconds: a monotonic one unless
// a test has put its own in place (an empty function puts it back).
void SetProgressClock(std::function<std::int64_t()> clock);

}  // namespace vu
