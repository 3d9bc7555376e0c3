#include "search/name_search.h"

#include <atomic>
#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "browse/pattern_list.h"
#include "catalog/records.h"
#include "platform/text/cp932.h"
#include "platform/text/like.h"
#include "platform/text/upper.h"
#include "search/disk_pipeline.h"
#include "search/disk_reading.h"
#include "search/folded_text.h"
#include "search/text_match.h"

namespace vu::search {

namespace {

// The form a typed pattern is matched in: the code page's own characters
// (so the 〜 typed here is the one names hold), upper case.
std::string MatchedForm(std::string_view typed) { return text::ToUpper(text::ToCp932Forms(typed)); }

}  // namespace

std::string SearchPatternProblem(std::string_view typed) {
  if (typed.empty()) return "検索するパターンが空です";
  std::string why = browse::WildcardProblem(text::ToCp932Forms(typed));
  if (why.empty()) return {};
  return "パターン \"" + std::string(typed) + "\" は使えません: " + why;
}

struct NameSearch::State {
  catalog::CatalogStore store{"."};
  NameSearchRequest request;
  std::optional<LikePattern> pattern;
  std::vector<DiskReading> disks;
  std::int64_t total = 0;
  // A wide disk of many records is read in pieces by several workers at
  // once. Its checks are spread the same way: a check unit for each piece
  // sums and checks a share of the disk (the first to come opens it), the
  // last one to end tells whether it is sound, and the disk's pieces are
  // read only then. A disk of one piece is opened and checked by it.
  static constexpr int kPieceRecords = 64 * 1024;
  struct Piece {
    std::size_t disk = 0;
    int from = 1;  // the first record; pieces after a disk's first have from > 1
    int to = INT_MAX;
    int check = -1;  // a check unit: the part of the disk it checks, of `parts`
    int parts = 0;
  };
  std::vector<Piece> pieces;
  std::unique_ptr<std::once_flag[]> opening;
  std::vector<char> opened;
  std::vector<char> split;                          // the disk has check units
  std::unique_ptr<std::atomic<int>[]> parts_left;  // its check units not yet ended
  std::vector<char> checked;                        // they have all ended; under check_lock
  std::unique_ptr<std::atomic<int>[]> reads_left;  // its pieces not yet ended
  std::mutex check_lock;
  std::condition_variable check_ended;
  // The rows of a run of records of one disk, and how many records it covered.
  struct Run {
    std::vector<SearchRow> rows;
    int records = 0;
  };
  DiskPipeline<Run> pipeline;
  std::deque<Run> runs;       // taken from the pipeline, not yet handed over
  std::size_t row_at = 0;     // the next row of runs.front()
  std::int64_t handed = 0;    // records of the runs handed over whole: the progress
  bool all_taken = false;
  bool cancelled = false;
  bool faults_known = false;
  std::vector<DiskFault> faults;

  // Splits every disk into pieces, and gives the order the workers begin
  // them in: every check unit first, so none is left waiting behind a piece
  // that waits for it, then each disk's first piece before any other, so
  // the disks are opened side by side. The output keeps the units' order:
  // a disk's check units, then its pieces.
  std::vector<std::size_t> MakePieces() {
    const std::size_t disk_count = request.disks.size();
    std::vector<std::size_t> checks, firsts, rest;
    parts_left = std::make_unique<std::atomic<int>[]>(disk_count);
    reads_left = std::make_unique<std::atomic<int>[]>(disk_count);
    split.assign(disk_count, 0);
    checked.assign(disk_count, 0);
    for (std::size_t d = 0; d < disk_count; ++d) {
      const int count = request.disks[d].file_count;
      const int parts = count > kPieceRecords ? (count - 1) / kPieceRecords + 1 : 1;
      parts_left[d] = parts;
      reads_left[d] = parts;
      if (parts > 1) {
        split[d] = 1;
        for (int part = 0; part < parts; ++part) {
          checks.push_back(pieces.size());
          pieces.push_back({d, 1, 0, part, parts});
        }
      }
      for (int from = 1;; from += kPieceRecords) {
        const bool last = count - from < kPieceRecords;
        (from == 1 ? firsts : rest).push_back(pieces.size());
        pieces.push_back({d, from, last ? INT_MAX : from + kPieceRecords - 1});
        if (last) break;
      }
    }
    opening = std::make_unique<std::once_flag[]>(disk_count);
    opened.assign(disk_count, 0);
    checks.insert(checks.end(), firsts.begin(), firsts.end());
    checks.insert(checks.end(), rest.begin(), rest.end());
    return checks;
  }

  void CheckPart(const Piece& piece) {
    const std::size_t index = piece.disk;
    DiskReading& disk = disks[index];
    std::call_once(opening[index], [&] { disk.Begin(store, request.disks[index], piece.parts); });
    disk.CheckPart(piece.check);
    if (parts_left[index].fetch_sub(1) != 1) return;
    opened[index] = disk.Finish();
    {
      std::lock_guard hold(check_lock);
      checked[index] = 1;
    }
    check_ended.notify_all();
  }

  // Whether the disk is there to read, once its check units have ended;
  // false too when the search is cancelled before they do.
  bool WaitForCheck(std::size_t index, const DiskPipeline<Run>& out) {
    std::unique_lock hold(check_lock);
    while (!checked[index]) {
      if (out.cancelled()) return false;
      check_ended.wait_for(hold, std::chrono::milliseconds(20));
    }
    return opened[index];
  }

  void ScanPiece(std::size_t piece_index, DiskPipeline<Run>& out) {
    const Piece& piece = pieces[piece_index];
    if (piece.check >= 0) return CheckPart(piece);
    ReadPiece(piece_index, out);
    if (reads_left[piece.disk].fetch_sub(1) == 1) disks[piece.disk].ReleaseRecords();
  }

  void ReadPiece(std::size_t piece_index, DiskPipeline<Run>& out) {
    const Piece& piece = pieces[piece_index];
    const std::size_t index = piece.disk;
    DiskReading& disk = disks[index];
    if (!split[index]) {
      std::call_once(opening[index], [&] { opened[index] = disk.Open(store, request.disks[index]); });
      if (!opened[index]) return;
    } else if (!WaitForCheck(index, out)) {
      return;
    }
    // A disk that is not wide is read whole by its first piece: its records
    // can fail, and a failure ends the disk there.
    const bool wide = disk.records().wide() != nullptr;
    if (!wide && piece.from > 1) return;
    const int to = wide ? piece.to : INT_MAX;
    const std::size_t offset = request.field == SearchField::Name ? 0 : 152;
    const std::size_t size = request.field == SearchField::Name ? catalog::kNameField : catalog::kTitleField;
    char32_t folded[kMaxFieldChars];
    TextMatch wide_match(*pattern);
    catalog::FileRecord record;
    catalog::FileRecordNumbers numbers;
    std::vector<SearchRow> rows;
    disk.ForEachRecord(
        piece.from, to,
        [&](const DiskReading::Record& at) {
          if (at.wide) {
            const catalog::WideView& w = *at.wide;
            const std::string_view text = request.field == SearchField::Name ? w.FileName(at.n) : w.FileTitle(at.n);
            if (wide_match.Matches(text)) {
              rows.push_back({std::string(w.FileName(at.n)), request.disks[index].name, disk.Path(w.DirNo(at.n)),
                              std::string(w.FileTitle(at.n))});
            }
            return catalog::Status::Ok();
          }
          const char* bytes = at.bytes;
          catalog::Status s = catalog::DecodeFileRecordNumbers(bytes, numbers);
          if (!s) return s;
          const int len = request.field == SearchField::Name ? numbers.NameLen : numbers.TitleLen;
          const std::size_t chars = FoldField(std::string_view(bytes + offset, size), len, folded);
          if (!pattern->Matches(std::u32string_view(folded, chars))) return s;
          (void)catalog::DecodeFileRecord(bytes, record);
          rows.push_back({record.Name, request.disks[index].name, disk.Path(record.DirNo), record.Title});
          return s;
        },
        [&](int records) {
          if (!out.Push(piece_index, {std::move(rows), records})) return false;
          rows.clear();
          return !out.cancelled();
        });
  }
};

NameSearch::NameSearch() : state_(std::make_unique<State>()) {}
NameSearch::~NameSearch() { Cancel(); }

catalog::Status NameSearch::Start(const catalog::CatalogStore& store, NameSearchRequest request,
                                  std::unique_ptr<NameSearch>& out) {
  out.reset();
  if (std::string why = SearchPatternProblem(request.pattern); !why.empty()) {
    return catalog::Status::Fail(catalog::StoreError::BadName, why);
  }
  std::unique_ptr<NameSearch> search(new NameSearch);
  State& st = *search->state_;
  st.store = store;
  st.pattern = LikePattern::Compile(MatchedForm(request.pattern));
  for (const auto& d : request.disks) st.total += std::max(0, d.file_count);
  st.disks.resize(request.disks.size());
  st.request = std::move(request);
  const int threads = st.request.threads;
  std::vector<std::size_t> order = st.MakePieces();
  st.pipeline.Start(st.pieces.size(), threads,
                    [&st](std::size_t piece, DiskPipeline<State::Run>& p) { st.ScanPiece(piece, p); }, std::move(order));
  out = std::move(search);
  return catalog::Status::Ok();
}

SearchStep NameSearch::Step(std::size_t max_rows, std::chrono::milliseconds wait) {
  State& st = *state_;
  SearchStep step;
  if (!st.cancelled && !st.all_taken) {
    std::vector<State::Run> ready;
    st.all_taken = st.pipeline.Take(ready, st.runs.empty() ? wait : std::chrono::milliseconds(0));
    for (auto& r : ready) st.runs.push_back(std::move(r));
  }
  while (!st.cancelled && !st.runs.empty() && step.rows.size() < max_rows) {
    State::Run& run = st.runs.front();
    const std::size_t n = std::min(max_rows - step.rows.size(), run.rows.size() - st.row_at);
    const auto from = run.rows.begin() + static_cast<std::ptrdiff_t>(st.row_at);
    step.rows.insert(step.rows.end(), std::make_move_iterator(from), std::make_move_iterator(from + static_cast<std::ptrdiff_t>(n)));
    st.row_at += n;
    if (st.row_at < run.rows.size()) break;
    st.handed += run.records;
    st.runs.pop_front();
    st.row_at = 0;
  }
  step.finished = finished();
  if (step.finished && !st.faults_known) {
    st.faults = FaultsOf(st.disks);
    st.faults_known = true;
  }
  step.progress = {step.finished ? st.total : std::min(st.handed, st.total), st.total};
  return step;
}

void NameSearch::Cancel() {
  state_->pipeline.Cancel();
  state_->cancelled = true;
}

bool NameSearch::finished() const { return !state_->cancelled && state_->all_taken && state_->runs.empty(); }

const std::vector<DiskFault>& NameSearch::faults() const { return state_->faults; }

}  // namespace vu::search
