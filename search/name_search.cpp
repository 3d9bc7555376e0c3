#include "search/name_search.h"

#include <atomic>
#include <optional>

#include "browse/pattern_list.h"
#include "catalog/records.h"
#include "platform/text/cp932.h"
#include "platform/text/like.h"
#include "platform/text/upper.h"
#include "search/disk_pipeline.h"
#include "search/disk_reading.h"
#include "search/folded_text.h"

namespace vu::search {

namespace {

// The form a typed pattern is matched in: the code page's own characters
// (so the 〜 typed here is the one names hold), upper case.
std::string MatchedForm(std::string_view typed) { return text::ToUpper(text::ToCp932Forms(typed)); }

}  // namespace

std::string SearchPatternProblem(std::string_view typed) {
  if (typed.empty()) return "検索するパターンが空です";
  std::string why = browse::PatternProblem(text::ToCp932Forms(typed));
  if (why.empty()) return {};
  return "パターン \"" + std::string(typed) + "\" は使えません: " + why;
}

struct NameSearch::State {
  catalog::CatalogStore store{"."};
  NameSearchSpec spec;
  std::optional<LikePattern> pattern;
  std::vector<DiskReading> disks;
  std::atomic<std::int64_t> examined{0};
  std::int64_t total = 0;
  DiskPipeline<std::vector<SearchRow>> pipeline;
  std::vector<SearchRow> pending;  // taken from the pipeline, not yet handed over
  std::size_t pending_at = 0;
  bool all_taken = false;
  bool cancelled = false;
  bool faults_known = false;
  std::vector<DiskFault> faults;

  void ScanDisk(std::size_t index, DiskPipeline<std::vector<SearchRow>>& out) {
    DiskReading& disk = disks[index];
    if (!disk.Open(store, spec.disks[index])) return;
    const std::size_t offset = spec.field == SearchField::Name ? 0 : 152;
    const std::size_t size = spec.field == SearchField::Name ? catalog::kNameField : catalog::kTitleField;
    char32_t folded[kMaxFieldChars];
    catalog::FileRecord record;
    catalog::FileRecordNumbers numbers;
    std::vector<SearchRow> rows;
    disk.ForEachRecord(
        [&](const char* bytes) {
          catalog::Status s = catalog::DecodeFileRecordNumbers(bytes, numbers);
          if (!s) return s;
          const int len = spec.field == SearchField::Name ? numbers.NameLen : numbers.TitleLen;
          const std::size_t chars = FoldField(std::string_view(bytes + offset, size), len, folded);
          if (!pattern->Matches(std::u32string_view(folded, chars))) return s;
          (void)catalog::DecodeFileRecord(bytes, record);
          rows.push_back({record.Name, spec.disks[index].name, disk.Path(record.DirNo), record.Title});
          return s;
        },
        [&](int records) {
          examined.fetch_add(records, std::memory_order_relaxed);
          if (!rows.empty() && !out.Push(index, std::move(rows))) return false;
          rows.clear();
          return !out.cancelled();
        });
  }
};

NameSearch::NameSearch() : state_(std::make_unique<State>()) {}
NameSearch::~NameSearch() { Cancel(); }

catalog::Status NameSearch::Start(const catalog::CatalogStore& store, NameSearchSpec spec,
                                  std::unique_ptr<NameSearch>& out) {
  out.reset();
  if (std::string why = SearchPatternProblem(spec.pattern); !why.empty()) {
    return catalog::Status::Fail(catalog::StoreError::BadName, why);
  }
  std::unique_ptr<NameSearch> search(new NameSearch);
  State& st = *search->state_;
  st.store = store;
  st.pattern = LikePattern::Compile(MatchedForm(spec.pattern));
  for (const auto& d : spec.disks) st.total += std::max(0, d.file_count);
  st.disks.resize(spec.disks.size());
  st.spec = std::move(spec);
  const int threads = st.spec.threads;
  st.pipeline.Start(st.spec.disks.size(), threads,
                    [&st](std::size_t disk, DiskPipeline<std::vector<SearchRow>>& p) { st.ScanDisk(disk, p); });
  out = std::move(search);
  return catalog::Status::Ok();
}

SearchStep NameSearch::Step(std::size_t max_rows, std::chrono::milliseconds wait) {
  State& st = *state_;
  SearchStep step;
  if (st.cancelled) {
    step.progress = {st.examined.load(), st.total};
    return step;
  }
  if (st.pending_at == st.pending.size() && !st.all_taken) {
    st.pending.clear();
    st.pending_at = 0;
    std::vector<std::vector<SearchRow>> chunks;
    st.all_taken = st.pipeline.Take(chunks, wait);
    for (auto& c : chunks) {
      if (st.pending.empty()) {
        st.pending = std::move(c);
      } else {
        st.pending.insert(st.pending.end(), std::make_move_iterator(c.begin()), std::make_move_iterator(c.end()));
      }
    }
  }
  const std::size_t n = std::min(max_rows, st.pending.size() - st.pending_at);
  step.rows.assign(std::make_move_iterator(st.pending.begin() + static_cast<std::ptrdiff_t>(st.pending_at)),
                   std::make_move_iterator(st.pending.begin() + static_cast<std::ptrdiff_t>(st.pending_at + n)));
  st.pending_at += n;
  step.finished = st.all_taken && st.pending_at == st.pending.size();
  if (step.finished && !st.faults_known) {
    st.faults = FaultsOf(st.disks);
    st.faults_known = true;
  }
  step.progress = {step.finished ? st.total : std::min(st.examined.load(), st.total), st.total};
  return step;
}

void NameSearch::Cancel() {
  state_->pipeline.Cancel();
  state_->cancelled = true;
}

bool NameSearch::finished() const { return state_->all_taken && state_->pending_at == state_->pending.size(); }

const std::vector<DiskFault>& NameSearch::faults() const { return state_->faults; }

}  // namespace vu::search
