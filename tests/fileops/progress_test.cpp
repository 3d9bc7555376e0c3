// What the progress window is told: the totals walk that runs ahead of a
// job, and the meter that turns counts and a clock into the bar, the rate
// and the time left, at most ten times a second.
#include "fileops/progress_meter.h"

#include <gtest/gtest.h>

#include "fileops/jobs.h"
#include "tests/fileops/fault_fs.h"
#include "tests/fileops/job_runner.h"
#include "tests/fileops/tree_fixture.h"

namespace vu::fileops {
namespace {

using namespace vu::fileops::testing;
using State = TotalsWalk::State;

constexpr std::uint64_t kMiB = 1 << 20;

ProgressFigures Copying(std::uint64_t files, std::uint64_t bytes, State state, Totals totals) {
  ProgressFigures f;
  f.files_done = files;
  f.bytes_done = bytes;
  f.totals_state = state;
  f.totals = totals;
  return f;
}

TEST(ProgressMeterTest, UpdatesAtMostTenTimesASecond) {
  ProgressMeter meter(0);
  int updates = 0;
  for (std::int64_t ms = 0; ms < 1000; ++ms) updates += meter.Due(ms);
  EXPECT_EQ(updates, 10);
  ProgressMeter late(0);
  EXPECT_TRUE(late.Due(5000));  // the first is due whenever it comes
  EXPECT_FALSE(late.Due(5099));
  EXPECT_TRUE(late.Due(5100));
}

TEST(ProgressMeterTest, TextsForEachStateOfTheTotals) {
  const Totals totals{340, 12, 200 * kMiB};
  struct Case {
    const char* what;
    ProgressFigures f;
    std::int64_t at_ms;
    int bar;
    const char *bar_text, *files, *bytes, *rate, *left;
  };
  const Case cases[] = {
      {"half-way", Copying(170, 100 * kMiB, State::Known, totals), 2000, 500, "50%", "170 / 340 ファイル",
       "104,857,600 / 209,715,200Bytes", "50.00MBytes/秒", "残り 約 2 秒"},
      {"still counting", Copying(3, 1 * kMiB, State::Counting, totals), 2000, 5, "計算中", "3 / 計算中 ファイル",
       "1,048,576 / 計算中Bytes", "0.50MBytes/秒", "残り時間 計算中"},
      {"walk failed", Copying(3, 1 * kMiB, State::Unknown, totals), 2000, 0, "合計不明", "3 / 不明 ファイル",
       "1,048,576 / 不明Bytes", "0.50MBytes/秒", "残り時間 不明"},
      {"too soon for a rate", Copying(1, 4 * kMiB, State::Known, totals), 100, 20, "2%", "1 / 340 ファイル",
       "4,194,304 / 209,715,200Bytes", "速度 計算中", "残り時間 計算中"},
      // The tree grew after it was counted: the bar stops at its end.
      {"more than counted", Copying(400, 250 * kMiB, State::Known, totals), 2000, ProgressMeter::kBarEnd, "100%",
       "400 / 400 ファイル", "262,144,000 / 262,144,000Bytes", "125.00MBytes/秒", "残り 0 秒"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgressMeter meter(0);
    meter.Texts(Copying(0, 0, c.f.totals_state, totals), 0);
    ProgressTexts t = meter.Texts(c.f, c.at_ms);
    EXPECT_EQ(t.bar, c.bar);
    EXPECT_EQ(t.bar_text, c.bar_text);
    EXPECT_EQ(t.files, c.files);
    EXPECT_EQ(t.bytes, c.bytes);
    EXPECT_EQ(t.rate, c.rate);
    EXPECT_EQ(t.left, c.left);
  }
}

TEST(ProgressMeterTest, ADeleteGoesByEntriesAndTheRateFollowsTheLastSeconds) {
  ProgressMeter meter(0);
  ProgressFigures f;
  f.by_entries = true;
  f.totals_state = State::Known;
  f.totals = {90, 10, 0};
  meter.Texts(f, 0);
  f.files_done = 10;  // slow at first
  meter.Texts(f, 5000);
  f.files_done = 40;
  f.folders_done = 10;  // then 40 entries in one second
  ProgressTexts t = meter.Texts(f, 6000);
  EXPECT_EQ(t.bar, 500);
  EXPECT_EQ(t.files, "50 / 100 件");
  EXPECT_EQ(t.rate, "40 件/秒");
  EXPECT_EQ(t.left, "残り 約 1 秒");
}

TEST(ProgressMeterTest, DurationsReadAsPeopleSayThem) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 秒"}, {59, "59 秒"}, {65, "1 分 05 秒"}, {3599, "59 分 59 秒"}, {7380, "2 時間 03 分"}};
  for (auto [s, text] : cases) EXPECT_EQ(FormatDuration(s), text) << s;
}

class TotalsWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeSampleTree(src_);
    sfs::create_directories(dst_);
  }
  TempDir tmp_;
  const std::string src_ = tmp_ / "src", dst_ = tmp_ / "dst";
  FaultFs fs_;
};

TEST_F(TotalsWalkTest, CountsAheadOfTheCopyWhichMovesFirst) {
  CopyJob job(fs_, src_, {"a.txt", " <docs>", "b.bin"}, dst_);
  ASSERT_TRUE(job.Step());
  EXPECT_EQ(fs_.calls(Call::OpenCopy), 1);  // a.txt is under way before the walk saw the rest
  EXPECT_EQ(job.walk().state(), State::Counting);
  RunToEnd(job);
  ASSERT_EQ(job.walk().state(), State::Known);
  const Totals& t = job.walk().totals();
  EXPECT_EQ(t.files, 4u);    // a.txt, one.txt, two.txt, b.bin
  EXPECT_EQ(t.folders, 4u);  // docs, empty, deep, er
  EXPECT_EQ(t.bytes, 5u + 3 + 3 + 3000);
  EXPECT_EQ(job.figures().bytes_done, t.bytes);
  EXPECT_EQ(job.figures().files_done, t.files);
}

TEST_F(TotalsWalkTest, AWalkThatFailsLeavesTheTotalsUnknownAndTheJobGoesOn) {
  CopyJob job(fs_, src_, {"a.txt", " <docs>", "b.bin"}, dst_);
  ASSERT_TRUE(job.Step());
  sfs::remove_all(src_ + "/docs");  // gone before the walk got there
  RunToEnd(job);
  EXPECT_EQ(job.walk().state(), State::Unknown);
  EXPECT_EQ(Slurp(dst_ + "/a.txt"), "alpha");
  EXPECT_EQ(Slurp(dst_ + "/b.bin").size(), 3000u);
}

TEST_F(TotalsWalkTest, FilesAddedAfterTheyWereCountedNeverPushTheBarPastItsEnd) {
  CopyJob job(fs_, src_, {" <docs>"}, dst_);
  while (job.walk().state() == State::Counting) ASSERT_TRUE(job.Step());
  for (int i = 0; i < 5; ++i) Put(src_ + "/docs/deep/er/late" + std::to_string(i), "late");
  ProgressMeter meter(0);
  int last_bar = 0;
  for (std::int64_t ms = 1000; job.Step(); ms += 100) last_bar = meter.Texts(job.figures(), ms).bar;
  ProgressTexts end = meter.Texts(job.figures(), 99999);
  EXPECT_LE(last_bar, ProgressMeter::kBarEnd);
  EXPECT_EQ(end.bar, ProgressMeter::kBarEnd);
  EXPECT_EQ(end.files, "7 / 7 ファイル");  // counted 2, copied 7
  EXPECT_EQ(Slurp(dst_ + "/docs/deep/er/late4"), "late");
}

TEST_F(TotalsWalkTest, ARenamedTreeCountsWhatTheWalkFoundInIt) {
  MoveJob job(fs_, src_, {" <docs>"}, dst_);
  RunToEnd(job);
  EXPECT_EQ(job.files_done(), 2u);
  EXPECT_EQ(job.bytes_done(), 6u);
}

}  // namespace
}  // namespace vu::fileops
