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

// docs/: one.txt, two.txt; docs, empty, deep, er.
constexpr Totals kDocs{2, 4, 6};

void ExpectTotals(const Totals& t, const Totals& want) {
  EXPECT_EQ(t.files, want.files);
  EXPECT_EQ(t.folders, want.folders);
  EXPECT_EQ(t.bytes, want.bytes);
}

TEST_F(TotalsWalkTest, CountsBesideTheCopyWhichNeverWaitsForIt) {
  CopyJob job(fs_, src_, {"a.txt", " <docs>", "b.bin"}, dst_);
  ASSERT_TRUE(job.Step());
  EXPECT_EQ(fs_.calls(Call::OpenCopy), 1);  // the first step moves bytes at once
  Totals last;
  ASSERT_TRUE(job.walk().WaitForEntry(2, last));
  EXPECT_EQ(last.bytes, 3000u);
  ASSERT_EQ(job.walk().state(), State::Known);
  const Totals t = job.walk().totals();
  ExpectTotals(t, {4, 4, 5 + 3 + 3 + 3000});  // a.txt, one.txt, two.txt, b.bin
  RunToEnd(job);
  EXPECT_EQ(job.figures().bytes_done, t.bytes);
  EXPECT_EQ(job.figures().files_done, t.files);
  EXPECT_EQ(job.figures().totals_state, State::Known);
}

TEST_F(TotalsWalkTest, AWalkThatFailsLeavesTheTotalsUnknownAndTheJobGoesOn) {
  CopyJob job(fs_, src_, {"a.txt", "gone.txt", "b.bin"}, dst_);
  Totals t;
  EXPECT_FALSE(job.walk().WaitForEntry(2, t));
  EXPECT_EQ(job.walk().state(), State::Unknown);
  RunToEnd(job);
  EXPECT_EQ(Slurp(dst_ + "/a.txt"), "alpha");
  EXPECT_EQ(Slurp(dst_ + "/b.bin").size(), 3000u);
  EXPECT_EQ(job.results()[2].outcome, EntryOutcome::Done);
}

TEST_F(TotalsWalkTest, FilesAddedAfterTheyWereCountedNeverPushTheBarPastItsEnd) {
  CopyJob job(fs_, src_, {" <docs>"}, dst_);
  Totals t;
  ASSERT_TRUE(job.walk().WaitForEntry(0, t));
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

// The job renames the tree the walk is in at any moment of any look: before
// the look reads, or after it read and before it is added, and it tells the
// walk at once or only after the look failed. The walk goes on at the new
// place and counts the whole tree.
TEST_F(TotalsWalkTest, ARenameUnderAnyLookIsFollowedToTheNewPlace) {
  enum class When { BeforeRead, AfterRead };
  enum class Told { AtOnce, AfterTheLook };
  const std::string from = src_ + "/docs", to = dst_ + "/docs";
  for (int at = 0; at < 4; ++at)
    for (When when : {When::BeforeRead, When::AfterRead})
      for (Told told : {Told::AtOnce, Told::AfterTheLook}) {
        SCOPED_TRACE(::testing::Message() << "look " << at << (when == When::BeforeRead ? " before" : " after")
                                          << (told == Told::AtOnce ? " told at once" : " told late"));
        ASSERT_TRUE(sfs::exists(from));
        TotalsWalk walk({src_ + "/a.txt", from, src_ + "/b.bin"});
        TotalsWalk::Look look;
        walk.Renaming(1);
        for (int n = 0; walk.Next(look); ++n) {
          const bool now = n == at + 1;  // look 0 is a.txt's
          auto rename = [&] {
            sfs::rename(from, to);
            if (told == Told::AtOnce) walk.Renamed(1, to);
          };
          if (now && when == When::BeforeRead) rename();
          look.Read();
          if (now && when == When::AfterRead) rename();
          walk.Apply(look);
          if (now && told == Told::AfterTheLook) walk.Renamed(1, to);
          ASSERT_LT(n, 20);
        }
        EXPECT_FALSE(walk.on_hold());
        ASSERT_EQ(walk.state(), State::Known);
        ASSERT_TRUE(walk.entry_known(1));
        ExpectTotals(walk.entry(1), kDocs);
        EXPECT_EQ(walk.totals().bytes, 5u + 6 + 3000);
        sfs::rename(to, from);
      }
}

// One look of the walk to one step of a delete, the walk being the faster:
// it goes the delete's way through the tree and never meets a folder the
// delete has removed.
TEST_F(TotalsWalkTest, AWalkFasterThanADeleteStaysAheadOfIt) {
  for (int d = 0; d < 6; ++d)
    for (int f = 0; f < 3; ++f) Put(src_ + "/many/d" + std::to_string(d) + "/in/f" + std::to_string(f), "abcd");
  TotalsWalk walk({src_ + "/many"});
  TreeDelete del(RealFs(), src_ + "/many");
  TotalsWalk::Look look;
  while (walk.Next(look)) {
    look.Read();
    walk.Apply(look);
    del.Step();
  }
  EXPECT_EQ(walk.state(), State::Known);
  ExpectTotals(walk.totals(), {18, 13, 18 * 4});
  while (del.Step()) {
  }
  EXPECT_TRUE(del.report().whole());
  EXPECT_FALSE(sfs::exists(src_ + "/many"));
}

TEST_F(TotalsWalkTest, ALookThatFailsWithoutARenameEndsTheCount) {
  struct Case {
    const char* what;
    bool renaming, told_not_renamed;
  };
  for (const Case c : {Case{"no rename under way", false, false}, Case{"the rename did not happen", true, true}}) {
    SCOPED_TRACE(c.what);
    TotalsWalk walk({src_ + "/docs"});
    if (c.renaming) walk.Renaming(0);
    TotalsWalk::Look look;
    ASSERT_TRUE(walk.Next(look));
    look.Read();
    walk.Apply(look);
    sfs::rename(src_ + "/docs", src_ + "/gone");
    ASSERT_TRUE(walk.Next(look));
    look.Read();
    walk.Apply(look);
    EXPECT_EQ(walk.on_hold(), c.renaming);
    if (c.told_not_renamed) walk.NotRenamed(0);
    EXPECT_FALSE(walk.on_hold());
    EXPECT_EQ(walk.state(), State::Unknown);
    EXPECT_FALSE(walk.Next(look));
    sfs::rename(src_ + "/gone", src_ + "/docs");
  }
}

// A tree big enough that the walk is still under way when the move renames
// it, moved to and fro: each move counts every file of it.
TEST_F(TotalsWalkTest, MovesOfATreeTheWalkerIsInCountItWhole) {
  const std::string far = tmp_ / "far";
  sfs::create_directories(far);
  for (int d = 0; d < 60; ++d)
    for (int f = 0; f < 8; ++f) Put(src_ + "/big/d" + std::to_string(d) + "/s/f" + std::to_string(f), "12345");
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const bool back = round % 2;
    MoveJob job(fs_, back ? far : src_, {" <big>"}, back ? src_ : far);
    RunToEnd(job);
    ASSERT_EQ(job.results()[0].outcome, EntryOutcome::Done);
    EXPECT_EQ(job.files_done(), 480u);
    EXPECT_EQ(job.bytes_done(), 480u * 5);
  }
}

TEST_F(TotalsWalkTest, AStoppedWalkerNeverKeepsAWaiterWaiting) {
  for (int d = 0; d < 200; ++d) Put(src_ + "/big/d" + std::to_string(d) + "/f", "x");
  TotalsWalker walker({src_ + "/big", src_ + "/a.txt"});
  walker.Stop();
  Totals t;
  const bool counted = walker.WaitForEntry(1, t);
  EXPECT_EQ(counted, walker.state() == State::Known);
  EXPECT_NE(walker.state(), State::Unknown);
}

}  // namespace
}  // namespace vu::fileops
