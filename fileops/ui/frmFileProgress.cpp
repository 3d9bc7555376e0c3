#include "fileops/ui/frmFileProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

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

// Keeps every window of the program from taking input while a job runs;
// Esc anywhere, the progress window's 中止 and its close box stop the job.
class InputGate : public QObject {
 public:
  InputGate(fileops::Job& job, QPointer<frmFileProgress>& progress) : job_(job), progress_(progress) {}

  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(watched);
    bool in_progress = w && progress_ && (w == progress_ || progress_->isAncestorOf(w));
    switch (e->type()) {
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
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

void OnEndingSignal(int sig) {
  g_ending_signal = sig;
  char c = 1;
  [[maybe_unused]] ssize_t n = write(g_signal_pipe[1], &c, 1);
}

class EndingSignals {
 public:
  explicit EndingSignals(fileops::Job& job) {
    g_ending_signal = 0;
    if (pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, [&job] {
      char c;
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

std::string ProgressText(std::uint64_t files, std::uint64_t bytes) {
  return GroupDigits(files) + " ファイル  " + FormatBytes(bytes);
}

}  // namespace

frmFileProgress::frmFileProgress(const std::string& action, QWidget* parent) : QDialog(parent) {
  setObjectName("frmFileProgress");
  setWindowTitle(QString::fromUtf8(action));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(TwipsRect(0, 0, 4680, 1800).size());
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
  Label2 = label("Label2", 480);
  Label3 = label("Label3", 840);
  Command1 = new QPushButton(QString::fromUtf8("中止/ESC"), this);
  Command1->setObjectName("Command1");
  Command1->setFont(ui::DesignFont(ui::kPGothic, 9, true));
  Command1->setGeometry(TwipsRect(3120, 1260, 1440, 375));
  connect(Command1, &QPushButton::clicked, this, &frmFileProgress::cancelRequested);
  ShowProgress(0, 0, "");
}

void frmFileProgress::ShowProgress(std::uint64_t files, std::uint64_t bytes, const std::string& current) {
  Label2->setText(QString::fromUtf8(ProgressText(files, bytes)));
  Label3->setText(QString::fromUtf8(BaseName(current)));
}

void frmFileProgress::closeEvent(QCloseEvent* e) {
  e->ignore();  // the close box is 中止; the window goes when the job has stopped
  emit cancelRequested();
}

void frmFileProgress::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    emit cancelRequested();
    return;
  }
  QDialog::keyPressEvent(e);
}

void ShowJobNotices(const fileops::Job& job) {
  std::string text = fileops::NoticeText(job.notices());
  if (!text.empty()) ui::MsgBox(text, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, ui::kProgramTitle);
}

bool FileJobRunning() { return g_running; }
void SetProgressDelayMs(int ms) { g_delay_ms = ms; }

void RunFileJob(fileops::Job& job, const std::string& action, QWidget* owner) {
  EndingSignals ending(job);
  g_running = true;
  QPointer<frmFileProgress> progress;
  InputGate gate(job, progress);
  qApp->installEventFilter(&gate);
  QEventLoop loop;
  QElapsedTimer since_start;
  since_start.start();
  QTimer tick;
  tick.setInterval(1);
  bool done = false;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    QElapsedTimer slice;
    slice.start();
    while (slice.elapsed() < 10) {
      if (!job.Step()) {
        done = true;
        loop.quit();
        return;
      }
    }
    if (!progress && since_start.elapsed() >= g_delay_ms) {
      progress = new frmFileProgress(action, owner);
      QObject::connect(progress, &frmFileProgress::cancelRequested, [&job] { job.Cancel(); });
      progress->show();
    }
    if (progress) progress->ShowProgress(job.files_done(), job.bytes_done(), job.current());
  });
  auto quitting = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] {
    job.Cancel();
    loop.quit();
  });
  tick.start();
  loop.exec();
  tick.stop();
  QObject::disconnect(quitting);
  // Ended from outside (the program quitting): stop, so nothing partial stays.
  if (!done) {
    job.Cancel();
    while (job.Step()) {
    }
  }
  qApp->removeEventFilter(&gate);
  delete progress;
  g_running = false;
}

}  // namespace vu
