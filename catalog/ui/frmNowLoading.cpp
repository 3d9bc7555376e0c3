/*
 * Runs a scan in small slices on the GUI thread, so the window can repaint and take a cancel
 * between them. Showing the window starts either its own DiskScan, built from Shared(), or the
 * RescanDisk it was given; a timer then steps it until it has no more work. The window finishes
 * through EndScan or CancelScan, and ended_ lets only the first of them act.
 */
#include "catalog/ui/frmNowLoading.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cctype>

#include "platform/drives/drives.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "state/shared_state.h"

namespace vu {

using ui::TwipsRect;

namespace {

// A tick scans directories one after another for at most this long.
constexpr qint64 kTickNanoseconds = 10'000'000;

// The box after a scan that has more to tell than its counts: links recorded
// as files, folders not entered or not readable. A long list is cut short;
// zumora scan prints it whole.
constexpr std::size_t kReportLinesShown = 20;

// With 23 lines, the first 20 are listed and the last row says that 3 more follow; with none, no
// box appears at all.
void ShowScanReport(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::string text = "登録しました。";
  for (std::size_t i = 0; i < lines.size() && i < kReportLinesShown; ++i) text += "\r" + lines[i];
  if (lines.size() > kReportLinesShown) {
    text += "\rほか " + std::to_string(lines.size() - kReportLinesShown) + " 件 (zumora scan ですべて表示します)";
  }
  ui::MsgBox(text, ui::MsgButtons::Ok, ui::MsgIcon::Information, "注意");
}

}  // namespace

// Only the first character counts, in either case: "D:" looks up 'd'. If 'q' has no drive, "q:"
// gives "/nonexistent-drive-q"; an empty string gives the same path without a letter.
std::string DriveRootOf(std::string_view drive) {
  const char letter = drive.empty() ? 0 : static_cast<char>(std::tolower(static_cast<unsigned char>(drive[0])));
  if (letter) {
    if (auto d = drives::DriveTable::Instance().Find(letter)) return d->root;
  }
  return "/nonexistent-drive-" + std::string(letter ? 1 : 0, letter);
}

frmNowLoading::frmNowLoading(QWidget* parent) : QDialog(parent) {
  setObjectName("frmNowLoading");
  setWindowTitle(QString::fromUtf8("読み込み中"));
  // No control box, minimize or maximize box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(TwipsRect(0, 0, 4200, 1320).size());
  setCursor(Qt::WaitCursor);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(TwipsRect(240, 240, 3720, 255));
  Label1->setCursor(Qt::WaitCursor);
  Command1 = new QPushButton(QString::fromUtf8("中止"), this);
  Command1->setObjectName("Command1");
  Command1->setGeometry(TwipsRect(1500, 720, 1200, 375));
  Command1->setCursor(Qt::ArrowCursor);
  connect(Command1, &QPushButton::clicked, this, &frmNowLoading::CancelScan);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(1);
  connect(Timer1, &QTimer::timeout, this, &frmNowLoading::ScanTimerTick);
}

frmNowLoading::frmNowLoading(catalog::RescanDisk& rescan, QWidget* parent) : frmNowLoading(parent) {
  // Only the address is kept, so the caller's object must outlive this window.
  rescan_ = &rescan;
}

frmNowLoading::~frmNowLoading() = default;

void frmNowLoading::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A dialog can get more than one show event; started_ keeps a later one from starting a second
  // scan.
  if (!started_) StartScan();
}

void frmNowLoading::StartScan() {
  started_ = true;
  bool running = false;
  if (rescan_) {
    // The walk counts as running only if Start succeeded and left it in that state; otherwise the
    // window ends at once without starting the timer.
    running = rescan_->Start() && rescan_->state() == catalog::RescanDisk::State::Running;
    Label1->setText(QString::fromUtf8(rescan_->ProgressText()));
  } else {
    const auto& s = Shared();
    std::string drive = s.NewDiskDrive.substr(0, 2);
    for (char& c : drive) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    scan_ = std::make_unique<catalog::DiskScan>(
        store_, catalog::DiskScan::Params{s.NewDiskName, s.NewDiskGenre, drive, DriveRootOf(drive)});
    scan_->Start();
    Label1->setText(QString::fromUtf8(scan_->ProgressText()));
    running = scan_->state() == catalog::DiskScan::State::Running;
  }
  if (!running) {
    EndScan();
    return;
  }
  Timer1->start();
}

void frmNowLoading::ScanTimerTick() {
  // Guards a tick that arrives before a scan exists or after the window has ended.
  if ((!scan_ && !rescan_) || ended_) return;
  QElapsedTimer clock;
  clock.start();
  bool more = true;
  // The time is checked after a step, so a tick makes at least one step and may overrun its limit
  // by the length of the last one.
  do {
    more = rescan_ ? rescan_->Step() : scan_->Step();
  } while (more && clock.nsecsElapsed() < kTickNanoseconds);
  Label1->setText(QString::fromUtf8(rescan_ ? rescan_->ProgressText() : scan_->ProgressText()));
  if (!more) EndScan();
}

void frmNowLoading::EndScan() {
  if (ended_) return;
  // Set before the message boxes below, whose own event loop could otherwise let a tick or a
  // cancel in while the scan is being closed.
  ended_ = true;
  Timer1->stop();
  if (rescan_) {
    if (rescan_->state() == catalog::RescanDisk::State::Failed) {
      auto n = rescan_->FailureNotice();
      // A rescan that failed without a notice of its own still gets a box with its error text.
      if (!n) n = catalog::Notice{"再スキャンできませんでした。\r" + rescan_->error(), "エラー", ui::MsgIcon::Exclamation};
      ui::MsgBox(n->text, ui::MsgButtons::Ok, n->icon, n->title);
    }
  } else if (scan_->state() == catalog::DiskScan::State::Failed) {
    if (auto n = scan_->FailureNotice()) ui::MsgBox(n->text, ui::MsgButtons::Ok, n->icon, n->title);
  } else if (scan_->state() == catalog::DiskScan::State::Done) {
    ShowScanReport(scan_->ReportLines());
  }
  // Accepted means only that the scan ended without being cancelled; a failure comes here too, so
  // a caller has to look at the scan's state.
  accept();
}

void frmNowLoading::CancelScan() {
  if (ended_) return;
  ended_ = true;
  Timer1->stop();
  if (scan_) scan_->Cancel();
  if (rescan_) rescan_->Cancel();
  // The base version is named because this class's reject leads back here, where ended_ would stop
  // it and the window would stay open.
  QDialog::reject();
}

void frmNowLoading::reject() { CancelScan(); }

}  // namespace vu
