/*
 * Turns a job's running counts into the bar position and Japanese texts of a progress window.
 * Due() thins the updates and Texts() builds one set; neither reads what the other stores. Texts()
 * adds a sample on each call, and the rate and the time left are measured from the oldest sample
 * still kept. Its calls must therefore come in clock order, with a done count that does not fall.
 */
#include "fileops/progress_meter.h"

#include <algorithm>
#include <cstdio>

#include "filelist/listing.h"

namespace vu::fileops {

namespace {

constexpr std::int64_t kRateWindowMs = 3000;
constexpr std::int64_t kRateAfterMs = 500;  // less than this says nothing yet

std::string Of(std::uint64_t done, std::uint64_t total, TotalsWalk::State state) {
  switch (state) {
    // The total is raised to the done count if need be: 12 done of a counted 10 reads 12 / 12.
    case TotalsWalk::State::Known: return GroupDigits(done) + " / " + GroupDigits(std::max(done, total));
    case TotalsWalk::State::Counting: return GroupDigits(done) + " / 計算中";
    case TotalsWalk::State::Unknown: break;
  }
  return GroupDigits(done) + " / 不明";
}

std::string TwoDigits(std::uint64_t n) {
  char b[8];
  std::snprintf(b, sizeof b, "%02u", static_cast<unsigned>(n));
  return b;
}

}  // namespace

std::string FormatDuration(std::uint64_t s) {
  if (s < 60) return std::to_string(s) + " 秒";
  if (s < 3600) return std::to_string(s / 60) + " 分 " + TwoDigits(s % 60) + " 秒";
  return std::to_string(s / 3600) + " 時間 " + TwoDigits(s / 60 % 60) + " 分";
}

bool ProgressMeter::Due(std::int64_t now_ms) {
  if (updated_ && now_ms - last_update_ms_ < kUpdateMs) return false;
  updated_ = true;
  last_update_ms_ = now_ms;
  return true;
}

ProgressTexts ProgressMeter::Texts(const ProgressFigures& f, std::int64_t now_ms) {
  ProgressTexts t;
  const bool known = f.totals_state == TotalsWalk::State::Known;
  const std::uint64_t entries_done = f.files_done + f.folders_done;
  const std::uint64_t done = f.by_entries ? entries_done : f.bytes_done;
  // A tree that grew after it was counted must not push the bar past its end.
  const std::uint64_t total =
      std::max(done, f.by_entries ? f.totals.files + f.totals.folders : f.totals.bytes);
  const std::uint64_t files_total = std::max(f.files_done, f.totals.files);

  if (total > 0) {
    // Floating point keeps done * 1000 from overflowing 64 bits. The result is cut, not rounded:
    // 1999 of 2000 gives 999, shown as 99%.
    t.bar = static_cast<int>(static_cast<long double>(done) * kBarEnd / total);
  } else if (files_total > 0) {
    // Files that are all empty have no bytes to measure by, so their number drives the bar.
    t.bar = static_cast<int>(static_cast<long double>(f.files_done) * kBarEnd / files_total);
  }
  t.bar_known = known;
  t.bar_text = known ? std::to_string(t.bar / 10) + "%" : "計算中";
  if (f.totals_state == TotalsWalk::State::Unknown) {
    t.bar = 0;
    t.bar_text = "合計不明";
  }

  if (f.by_entries) {
    t.files = Of(entries_done, f.totals.files + f.totals.folders, f.totals_state) + " 件";
    t.bytes = FormatBytes(f.bytes_done);
  } else {
    t.files = Of(f.files_done, f.totals.files, f.totals_state) + " ファイル";
    t.bytes = Of(f.bytes_done, f.totals.bytes, f.totals_state) + "Bytes";
  }

  // Two samples stay even when older than the window, so a long pause still leaves a span to
  // divide by. With samples at 0, 1000 and 4000 ms, the one at 0 is dropped at 4000 and the rate
  // covers 3000 ms.
  samples_.push_back({now_ms, done});
  while (samples_.size() > 2 && now_ms - samples_.front().ms > kRateWindowMs) samples_.pop_front();
  const Sample& first = samples_.front();
  const std::int64_t span = now_ms - first.ms;
  // The first call has one sample and a span of 0, which must not reach the division.
  const bool have_rate = now_ms - start_ms_ >= kRateAfterMs && span > 0;
  const double per_second = have_rate ? static_cast<double>(done - first.done) * 1000.0 / span : 0;
  if (!have_rate) {
    t.rate = "速度 計算中";
  } else if (f.by_entries) {
    t.rate = GroupDigits(static_cast<std::uint64_t>(per_second)) + " 件/秒";
  } else {
    t.rate = FormatMBytes(static_cast<std::uint64_t>(per_second)) + "/秒";
  }

  if (f.totals_state == TotalsWalk::State::Unknown) {
    t.left = "残り時間 不明";
  } else if (!known || !have_rate) {
    t.left = "残り時間 計算中";
  } else if (done >= total) {
    t.left = "残り 0 秒";
  } else if (per_second <= 0) {
    t.left = "残り時間 不明";
  } else {
    // Rounded to the nearest second: 100 left at 40 a second is 2.5, shown as 3.
    t.left = "残り 約 " + FormatDuration(static_cast<std::uint64_t>((total - done) / per_second + 0.5));
  }
  return t;
}

}  // namespace vu::fileops
