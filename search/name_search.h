// The search by file name or by title over chosen disks: every record 1 to
// the disk's FileCount whose name (or title), upper-cased, fits the
// pattern, as a row with its disk, directory and title.
//
// Rows come in disk order, within a disk in record order, whatever the
// number of threads: workers read the disks (each file.dat in large
// blocks, each dir.dat once, nothing written), testing only the one field
// without building a string, and Step hands over what is ready in order.
// A disk that cannot be read whole is passed over from its fault on and
// named in faults(); the others are still searched.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_store.h"
#include "catalog/status.h"
#include "search/search_types.h"

namespace vu::search {

enum class SearchField { Name, Title };

// Why `typed` cannot be a search pattern (empty, or one LikePattern
// refuses, or with a character code page 932 cannot hold), in Japanese; ""
// when it can.
std::string SearchPatternProblem(std::string_view typed);

struct NameSearchRequest {
  SearchField field = SearchField::Name;
  std::string pattern;  // as typed, UTF-8
  std::vector<SearchDisk> disks;
  int threads = 0;  // 0: one per processor
};

class NameSearch {
 public:
  // BadName with SearchPatternProblem's text for a pattern that cannot be
  // used; nothing is read then.
  static catalog::Status Start(const catalog::CatalogStore& store, NameSearchRequest request,
                               std::unique_ptr<NameSearch>& out);
  ~NameSearch();

  // The rows ready, at most `max_rows` of them, waiting up to `wait` when
  // none is. Once finished, progress is whole.
  SearchStep Step(std::size_t max_rows = SIZE_MAX, std::chrono::milliseconds wait = {});
  // Stops the workers and joins them; Step gives nothing more.
  void Cancel();

  bool finished() const;
  // Each disk not read whole, in disk order; complete once finished.
  const std::vector<DiskFault>& faults() const;

  struct State;

 private:
  NameSearch();
  std::unique_ptr<State> state_;
};

}  // namespace vu::search
