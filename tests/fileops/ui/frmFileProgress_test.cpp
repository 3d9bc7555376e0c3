// frmFileProgress and the job loop: it appears after the delay with the
// bar and the counts, updates as the injected clock allows, and its 中止
// and close box each stop the job.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <csignal>
#include <thread>

#include "fileops/jobs.h"
#include "fileops/ui/frmFileProgress.h"
#include "tests/fileops/fault_fs.h"
#include "tests/fileops/ui/window_fixture.h"

namespace vu {
namespace {

using namespace vu::fileops::testing;

// Deletes slowly, one file per 20 ms.
class SlowDeletes : public FaultFs {
 public:
  E DeleteFile(const std::string& p) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return FaultFs::DeleteFile(p);
  }
};

class FileProgressTest : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    for (int i = 0; i < 60; ++i) Put(work_ + "/many/f" + std::to_string(i), "x");
    SetProgressDelayMs(0);
  }
  void TearDown() override {
    SetProgressDelayMs(500);
    SetProgressClock({});
  }
  // Runs a slow delete of "many" and lets `act` press something on the
  // progress window while it runs.
  fileops::DeleteJob RunWith(const std::function<void(frmFileProgress*)>& act) {
    fileops::DeleteJob job(slow_, work_, {" <many>"});
    QTimer::singleShot(120, [&] {
      auto* p = owner_.findChild<frmFileProgress*>();
      seen_ = p ? p->Label2->text().toStdString() : "none";
      if (p) bar_ = p->ProgressBar1->value();
      if (p) act(p);
    });
    RunFileJob(job, "削除中", &owner_);
    return job;
  }
  SlowDeletes slow_;
  QWidget owner_;
  std::string seen_;
  int bar_ = -1;
};

TEST_F(FileProgressTest, ShowsTheCountsAndItsButtonStops) {
  auto job = RunWith([](frmFileProgress* p) {
    EXPECT_EQ(p->windowTitle().toStdString(), "削除中");
    p->Command1->click();
  });
  EXPECT_TRUE(job.cancelled());
  // 60 files and their folder, less the first file when it went before the
  // walk listed the folder.
  EXPECT_TRUE(seen_.ends_with(" / 61 件") || seen_.ends_with(" / 60 件")) << seen_;
  EXPECT_GT(bar_, 0);
  EXPECT_LT(bar_, fileops::ProgressMeter::kBarEnd);
  EXPECT_TRUE(sfs::exists(work_ + "/many"));
  EXPECT_GT(job.files_done(), 0u);
  EXPECT_FALSE(FileJobRunning());
}

TEST_F(FileProgressTest, TheWindowChangesOnlyAsOftenAsTheClockAllows) {
  std::int64_t now = 0;
  SetProgressClock([&] { return now; });  // stands still until the test moves it
  std::string first, held, moved;
  QTimer::singleShot(80, [&] {
    first = owner_.findChild<frmFileProgress*>()->Label2->text().toStdString();
    now = 99;
  });
  QTimer::singleShot(160, [&] {
    held = owner_.findChild<frmFileProgress*>()->Label2->text().toStdString();
    now = 100;
  });
  QTimer::singleShot(240, [&] {
    auto* p = owner_.findChild<frmFileProgress*>();
    moved = p->Label2->text().toStdString();
    p->Command1->click();
  });
  fileops::DeleteJob job(slow_, work_, {" <many>"});
  RunFileJob(job, "削除中", &owner_);
  EXPECT_EQ(held, first);  // files went meanwhile, but 99 ms is too soon
  EXPECT_NE(moved, first);
  EXPECT_GT(job.files_done(), 3u);
}

TEST_F(FileProgressTest, TheCloseBoxIsStopToo) {
  auto job = RunWith([](frmFileProgress* p) { p->close(); });
  EXPECT_TRUE(job.cancelled());
  EXPECT_LT(job.files_done(), 60u);
}

volatile sig_atomic_t g_terms = 0;

TEST_F(FileProgressTest, TheProgramBeingEndedStopsTheJobFirstThenTheSignalGoesOn) {
  struct sigaction counting {}, previous {};
  counting.sa_handler = [](int) { g_terms = g_terms + 1; };
  sigaction(SIGTERM, &counting, &previous);
  Put(work_ + "/big", std::string(32 << 20, 'b'));
  class SlowCopies : public FaultFs {
   public:
    E CopyStep(fs::FileCopy& c, std::uint64_t m, bool& d) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return FaultFs::CopyStep(c, m, d);
    }
  } slow;
  sfs::create_directories(work_ + "/to");
  fileops::CopyJob job(slow, work_, {"big"}, work_ + "/to", 1 << 20);
  QTimer::singleShot(100, [] { raise(SIGTERM); });
  RunFileJob(job, "コピー中", &owner_);
  EXPECT_EQ(g_terms, 1);  // raised again for the program's own handling
  sigaction(SIGTERM, &previous, nullptr);
  EXPECT_TRUE(job.cancelled());
  EXPECT_TRUE(sfs::is_empty(work_ + "/to"));  // no partial file, no temporary name
}

TEST_F(FileProgressTest, ASmallJobEndsWithoutBeingStopped) {
  SetProgressDelayMs(500);
  fileops::DeleteJob job(fileops::RealFs(), work_, {"a.txt"});
  RunFileJob(job, "削除中", &owner_);
  EXPECT_FALSE(job.cancelled());
  EXPECT_FALSE(sfs::exists(work_ + "/a.txt"));
  EXPECT_EQ(owner_.findChild<frmFileProgress*>(), nullptr);
}

}  // namespace
}  // namespace vu
