// What the progress window says: the bar, files and bytes done of the
// totals, the rate and the time left, from a job's counts and the totals
// its walk found. The clock is handed in (milliseconds), so that the pace
// of the updates, the rate and the time left can be tried without waiting.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "fileops/totals_walk.h"

namespace vu::fileops {

struct ProgressFigures {
  // A delete goes by entries (files and folders removed); a copy or a move
  // by bytes.
  bool by_entries = false;
  std::uint64_t files_done = 0, folders_done = 0, bytes_done = 0;
  TotalsWalk::State totals_state = TotalsWalk::State::Counting;
  Totals totals;
};

struct ProgressTexts {
  int bar = 0;              // 0 to kBarEnd
  bool bar_known = false;   // false: the totals are still being counted or unknown
  std::string bar_text;     // "42%" or "計算中"
  std::string files;        // "12 / 340 ファイル"
  std::string bytes;        // "893,386,752 / 2,147,483,648Bytes"
  std::string rate;         // "85.30MBytes/秒"
  std::string left;         // "残り 約 1 分 05 秒"
};

class ProgressMeter {
 public:
  static constexpr int kBarEnd = 1000;
  static constexpr std::int64_t kUpdateMs = 100;  // ten updates a second at most

  explicit ProgressMeter(std::int64_t start_ms) : start_ms_(start_ms) {}

  // True when an update is due at `now_ms`: the first call, then at most
  // one each kUpdateMs.
  bool Due(std::int64_t now_ms);
  // The texts at `now_ms`; the rate is taken over the last few seconds.
  ProgressTexts Texts(const ProgressFigures& f, std::int64_t now_ms);

 private:
  struct Sample {
    std::int64_t ms;
    std::uint64_t done;
  };
  std::int64_t start_ms_;
  std::int64_t last_update_ms_ = 0;
  bool updated_ = false;
  std::deque<Sample> samples_;
};

// "1 分 05 秒", "12 秒", "2 時間 03 分".
std::string FormatDuration(std::uint64_t seconds);

}  // namespace vu::fileops
