// The duplicate-name search: the names of the chosen disks' records 1 to
// FileCount, kept by the options' mode and patterns, and every name that
// occurs at least twice (equal decoded text, case and width count), as
// groups in the order of their first occurrence, each with every
// occurrence in the order read (disks in the order given, records in
// number order).
//
// Two phases: reading (workers over the disks, each putting the names it
// reads into a table from each name to its group), then listing the groups
// in order from that table, which Step hands over a slice at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "browse/pattern_list.h"
#include "catalog/catalog_store.h"
#include "search/name_search.h"
#include "search/search_types.h"

namespace vu::search {

struct DuplicateSearchRequest {
  int mode = browse::kModeAll;  // 2 only names a pattern fits (none without patterns), 3 all but those
  browse::MaskSet masks;
  std::vector<SearchDisk> disks;
  int threads = 0;  // 0: one per processor
};

// The options as the duplicate search takes them from kankyo5.dat: mode and
// compiled patterns. A missing file is mode 1; a file that cannot be read
// or holds a pattern that cannot be used is an error naming it.
catalog::Status LoadDuplicateOptions(const catalog::CatalogStore& store, DuplicateSearchRequest& request);
// The same from any file of that form (zumora dupes --options FILE).
catalog::Status LoadDuplicateOptionsFile(const std::string& path, DuplicateSearchRequest& request);

class DuplicateSearch {
 public:
  enum class Phase { Reading, Comparing, Finished };

  static std::unique_ptr<DuplicateSearch> Start(const catalog::CatalogStore& store, DuplicateSearchRequest request);
  ~DuplicateSearch();

  // Reading: takes up to about `max_names` of the names ready (waiting up
  // to `wait` when none is).
  // Comparing: lists the next `max_names` rows of the groups.
  // The progress is that of the phase the step ends in: the records read,
  // then the rows listed.
  SearchStep Step(std::size_t max_names = 20000, std::chrono::milliseconds wait = {});
  // The same for a caller that reads each row once (zumora dupes): every
  // row of the step goes to `each` as its four texts, valid during the
  // call, instead of into the step's rows.
  using RowTexts =
      std::function<void(std::string_view name, std::string_view disk, std::string_view directory, std::string_view title)>;
  SearchStep Step(std::size_t max_names, std::chrono::milliseconds wait, const RowTexts& each);
  // Every row, for a caller that takes them all in one go, once the
  // comparing has begun and before any of its steps: in rounds of up to
  // `round_rows` rows, each cut into up to `parts` runs in order, each run
  // listed by a thread of its own, part 0 by the caller's. `each` gets part
  // p's rows of the round in order, and rows of other parts at the same
  // time; `round_end`, on the caller's thread, follows each round, so
  // that what the caller holds of the rows stays bounded. Ends the search.
  using PartRowTexts = std::function<void(std::size_t part, std::string_view name, std::string_view disk,
                                          std::string_view directory, std::string_view title)>;
  static constexpr std::size_t kRoundRows = std::size_t{1} << 20;
  void ListAll(std::size_t parts, const PartRowTexts& each, const std::function<void()>& round_end,
               std::size_t round_rows = kRoundRows);
  void Cancel();

  Phase phase() const;
  std::size_t collected() const;
  // Each disk not read whole, in disk order; complete once finished.
  const std::vector<DiskFault>& faults() const;

  struct State;

 private:
  DuplicateSearch();
  std::unique_ptr<State> state_;
};

}  // namespace vu::search
