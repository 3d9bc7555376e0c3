/*
 * Runs a job on the calling thread inside a nested event loop, with a timer stepping it in slices.
 * Esc, the progress window, an ending signal and the program quitting all stop it through
 * Job::Cancel; stepping then goes on until Step returns false, which is when the job is over.
 * EndingSignals and InputGate are in place for the length of one RunFileJob call. The running flag
 * and the signal pipe are globals, so jobs must run one at a time.
 */
#include "fileops/ui/frmFileProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "filelist/listing.h"
#include "platform/fs/path.h"
#include "platform/ui/fonts.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"

namespace vu {

using ui::TwipsRect;

namespace {

bool g_running = false;
int g_delay_ms = 500;
std::function<std::int64_t()> g_clock;

// The steady clock does not jump when the system time is set, so elapsed times stay true.
std::int64_t Now() {
  if (g_clock) return g_clock();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Keeps every window of the program from taking input while a job runs;
// Esc anywhere, the progress window's 中止 and its close box stop the job.
class InputGate : public QObject {
 public:
  // Holds the pointer by reference because the progress window does not exist yet; RunFileJob
  // fills it in later.
  InputGate(fileops::Job& job, QPointer<frmFileProgress>& progress) : job_(job), progress_(progress) {}

  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(watched);
    bool in_progress = w && progress_ && (w == progress_ || progress_->isAncestorOf(w));
    switch (e->type()) {
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
          // Used up here, so no dialog underneath closes on the same Esc.
          job_.Cancel();
          return true;
        }
        return !in_progress;  // Space or Enter on 中止 still press it
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        return !in_progress;
      case QEvent::Close:
        if (in_progress) return false;
        if (w && w->isWindow()) {
          e->ignore();  // the picker and the file manager stay until the job ends
          return true;
        }
        return false;
      // Paint and timer events pass, so the windows go on drawing and the job goes on stepping.
      default:
        return false;
    }
  }

 private:
  fileops::Job& job_;
  QPointer<frmFileProgress>& progress_;
};

// The signals that end the program (the session ending, kill, Ctrl+C) stop
// a running job first; the signal is raised again once the job has
// stopped, so the program still ends as asked.
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_signal_pipe[2] = {-1, -1};
volatile sig_atomic_t g_ending_signal = 0;

// Runs in signal context, so it only stores the number and writes one byte, which wakes the
// notifier in the event loop. If the pipe is full the write fails without blocking, and bytes are
// already waiting.
void OnEndingSignal(int sig) {
  g_ending_signal = sig;
  char c = 1;
  [[maybe_unused]] ssize_t n = write(g_signal_pipe[1], &c, 1);
}

class EndingSignals {
 public:
  explicit EndingSignals(fileops::Job& job) {
    g_ending_signal = 0;
    // Without a pipe notifier_ stays null, the old handlers stay in place and the destructor does
    // nothing.
    if (pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, [&job] {
      char c;
      // Empties the pipe, or the notifier would fire again at once; the read end does not block,
      // so the loop stops when nothing is left.
      while (read(g_signal_pipe[0], &c, 1) > 0) {
      }
      job.Cancel();
    });
    struct sigaction sa {};
    sa.sa_handler = OnEndingSignal;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &sa, &old_[i]);
  }
  ~EndingSignals() {
    if (!notifier_) return;
    // The old handlers go back before the pipe closes, so OnEndingSignal cannot write to a closed
    // one. raise then meets the earlier handling, which by default ends the program.
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &old_[i], nullptr);
    delete notifier_;
    close(g_signal_pipe[0]);
    close(g_signal_pipe[1]);
    g_signal_pipe[0] = g_signal_pipe[1] = -1;
    if (g_ending_signal) raise(g_ending_signal);
  }

 private:
  QSocketNotifier* notifier_ = nullptr;
  struct sigaction old_[std::size(kEndingSignals)] {};
};

}  // namespace

frmFileProgress::frmFileProgress(const std::string& action, QWidget* parent) : QDialog(parent) {
  setObjectName("frmFileProgress");
  setWindowTitle(QString::fromUtf8(action));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(TwipsRect(0, 0, 4680, 2700).size());
  QFont font = ui::DesignFont(ui::kPGothic, 9.75);
  auto label = [&](const char* name, double top) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setFont(font);
    l->setGeometry(TwipsRect(120, top, 4440, 285));
    return l;
  };
  Label1 = label("Label1", 120);
  Label1->setText(QString::fromUtf8(action));
  Label3 = label("Label3", 450);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setFont(font);
  ProgressBar1->setGeometry(TwipsRect(120, 810, 4440, 285));
  ProgressBar1->setRange(0, fileops::ProgressMeter::kBarEnd);
  ProgressBar1->setTextVisible(true);
  Label2 = label("Label2", 1200);
  Label4 = label("Label4", 1500);
  Label5 = label("Label5", 1800);
  Command1 = new QPushButton(QString::fromUtf8("中止/ESC"), this);
  Command1->setObjectName("Command1");
  Command1->setFont(ui::DesignFont(ui::kPGothic, 9, true));
  Command1->setGeometry(TwipsRect(3120, 2190, 1440, 375));
  connect(Command1, &QPushButton::clicked, this, &frmFileProgress::cancelRequested);
  ShowProgress(fileops::ProgressMeter(0).Texts({}, 0), "");
}

void frmFileProgress::ShowProgress(const fileops::ProgressTexts& t, const std::string& current) {
  ProgressBar1->setValue(t.bar);
  ProgressBar1->setFormat(QString::fromUtf8(t.bar_text));
  Label2->setText(QString::fromUtf8(t.files));
  Label3->setText(QString::fromUtf8(BaseName(current)));
  Label4->setText(QString::fromUtf8(t.bytes));
  Label5->setText(QString::fromUtf8(t.rate + "　" + t.left));
}

void frmFileProgress::closeEvent(QCloseEvent* e) {
  e->ignore();  // the close box is 中止; the window goes when the job has stopped
  emit cancelRequested();
}

void frmFileProgress::keyPressEvent(QKeyEvent* e) {
  // QDialog would answer Esc by closing the window while the job still runs.
  if (e->key() == Qt::Key_Escape) {
    emit cancelRequested();
    return;
  }
  QDialog::keyPressEvent(e);
}

// Belongs after RunFileJob has returned: while the gate is in place the box could not be answered.
void ShowJobNotices(const fileops::Job& job) {
  std::string text = job.EndText();
  if (!text.empty()) ui::MsgBox(text, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, ui::kProgramTitle);
}

bool FileJobRunning() { return g_running; }
void SetProgressDelayMs(int ms) { g_delay_ms = ms; }
void SetProgressClock(std::function<std::int64_t()> clock) { g_clock = std::move(clock); }

void RunFileJob(fileops::Job& job, const std::string& action, QWidget* owner) {
  // Declared first, so it is destroyed last: a signal is raised again only after the gate and the
  // progress window are gone and g_running is cleared.
  EndingSignals ending(job);
  g_running = true;
  QPointer<frmFileProgress> progress;
  InputGate gate(job, progress);
  qApp->installEventFilter(&gate);
  QEventLoop loop;
  const std::int64_t start = Now();
  fileops::ProgressMeter meter(start);
  QTimer tick;
  tick.setInterval(1);
  bool done = false;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    QElapsedTimer slice;
    slice.start();
    // The time is checked between steps, so one long step can go past the 10 ms.
    while (slice.elapsed() < 10) {
      if (!job.Step()) {
        done = true;
        loop.quit();
        return;
      }
    }
    const std::int64_t now = Now();
    // With a start of 1000 and a delay of 500 the window comes at the first tick that reads 1500
    // or later; a job done before that never shows it.
    if (!progress && now - start >= g_delay_ms) {
      progress = new frmFileProgress(action, owner);
      QObject::connect(progress, &frmFileProgress::cancelRequested, [&job] { job.Cancel(); });
      progress->show();
    }
    if (progress && meter.Due(now)) {
      progress->ShowProgress(meter.Texts(job.figures(), now), job.current());
      std::string doing = job.Doing();
      progress->Label1->setText(QString::fromUtf8(doing.empty() ? action : action + "　" + doing));
    }
  });
  auto quitting = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] {
    job.Cancel();
    loop.quit();
  });
  tick.start();
  loop.exec();
  tick.stop();
  // The lambda refers to locals of this call, while qApp lives on.
  QObject::disconnect(quitting);
  // Ended from outside (the program quitting): stop, so nothing partial stays.
  if (!done) {
    job.Cancel();
    // Cancel alone does not end the job; Step runs until it says the job is over.
    while (job.Step()) {
    }
  }
  qApp->removeEventFilter(&gate);
  delete progress;
  g_running = false;
}

}  // namespace vu
