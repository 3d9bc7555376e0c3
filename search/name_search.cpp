#include "search/name_search.h"

#include <atomic>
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
  // A disk of many records is read in pieces by several workers at once,
  // each piece one part of the disk's check. A piece of a wide disk checks
  // its records a run at a time and reads each run at once, while its bytes
  // are at hand, holding back the rows it finds; the last piece of the disk
  // to end asks whether the whole disk is sound, and only then hands over
  // the rows of every piece, in their order. A disk that is not wide is
  // read whole by its first piece.
  static constexpr int kPieceRecords = 64 * 1024;
  struct Piece {
    std::size_t disk = 0;
    int part = 0;
    int parts = 1;
  };
  std::vector<Piece> pieces;
  std::vector<std::size_t> first_piece;             // of each disk
  std::unique_ptr<std::once_flag[]> opening;
  std::unique_ptr<std::atomic<int>[]> parts_left;  // the disk's pieces not yet ended
  // The rows of a run of records of one disk, and how many records it covered.
  struct Run {
    std::vector<SearchRow> rows;
    int records = 0;
  };
  std::vector<Run> held;                // each piece's rows, held back
  std::vector<std::vector<int>> held_dirs;  // the folder of each, its path found when handed over
  DiskPipeline<Run> pipeline;
  std::deque<Run> runs;       // taken from the pipeline, not yet handed over
  std::size_t row_at = 0;     // the next row of runs.front()
  std::int64_t handed = 0;    // records of the runs handed over whole: the progress
  bool all_taken = false;
  bool cancelled = false;
  bool faults_known = false;
  std::vector<DiskFault> faults;

  // Splits every disk into pieces, begun in their order: a disk's pieces
  // one after another, so that only the disks the workers are on are open
  // (each holds its files open until it ends) and the first rows come
  // early.
  void MakePieces() {
    const std::size_t disk_count = request.disks.size();
    parts_left = std::make_unique<std::atomic<int>[]>(disk_count);
    first_piece.assign(disk_count, 0);
    for (std::size_t d = 0; d < disk_count; ++d) {
      const int count = request.disks[d].file_count;
      const int parts = count > kPieceRecords ? (count - 1) / kPieceRecords + 1 : 1;
      parts_left[d] = parts;
      first_piece[d] = pieces.size();
      for (int part = 0; part < parts; ++part) pieces.push_back({d, part, parts});
    }
    opening = std::make_unique<std::once_flag[]>(disk_count);
    held.resize(pieces.size());
    held_dirs.resize(pieces.size());
  }

  void ScanPiece(std::size_t piece_index, DiskPipeline<Run>& out) {
    const Piece& piece = pieces[piece_index];
    DiskReading& disk = disks[piece.disk];
    std::call_once(opening[piece.disk], [&] { disk.Begin(store, request.disks[piece.disk], piece.parts, true); });
    if (disk.checking()) return ReadWidePart(piece_index, out);
    // Not wide, or refused before its parts: the first piece says which.
    if (piece.part == 0 && disk.Finish()) ReadWhole(piece_index, out);
  }

  void ReadWidePart(std::size_t piece_index, DiskPipeline<Run>& out) {
    const Piece& piece = pieces[piece_index];
    const std::size_t index = piece.disk;
    DiskReading& disk = disks[index];
    const bool by_name = request.field == SearchField::Name;
    int from = 1, to = 0;
    disk.PartRecords(piece.part, from, to);
    to = std::min(to, request.disks[index].file_count);
    TextMatch match(*pattern);
    Run& run = held[piece_index];
    std::vector<int>& dirs = held_dirs[piece_index];
    catalog::WideView::Check::Run w;
    for (int first = from; first <= to && !out.cancelled(); first += DiskReading::kRunRecords) {
      const int end = std::min(to, first + DiskReading::kRunRecords - 1);
      if (!disk.CheckUpTo(piece.part, end, w)) break;
      for (int n = first; n <= end; ++n) {
        if (!match.Matches(by_name ? w.FileName(n) : w.FileTitle(n))) continue;
        run.rows.push_back({std::string(w.FileName(n)), request.disks[index].name, {}, std::string(w.FileTitle(n))});
        dirs.push_back(w.DirNo(n));
      }
      run.records += end - first + 1;
    }
    disk.EndPart(piece.part);
    if (parts_left[index].fetch_sub(1, std::memory_order_acq_rel) == 1) HandOver(index, piece_index, out);
  }

  // By the last piece of a wide disk to end: the disk's verdict, then, if
  // it is sound, the rows of all its pieces in their order, handed over as
  // this piece's (the others end with none).
  void HandOver(std::size_t index, std::size_t piece_index, DiskPipeline<Run>& out) {
    DiskReading& disk = disks[index];
    const bool sound = disk.Finish() && disk.records().wide() != nullptr;
    const std::size_t end = first_piece[index] + static_cast<std::size_t>(pieces[piece_index].parts);
    for (std::size_t p = first_piece[index]; p < end; ++p) {
      Run run = std::move(held[p]);
      const std::vector<int> dirs = std::move(held_dirs[p]);
      if (!sound) continue;
      // Rows come in record order, a folder's rows one after another.
      const std::string* path = nullptr;
      for (std::size_t r = 0; r < run.rows.size(); ++r) {
        if (r == 0 || dirs[r] != dirs[r - 1]) path = &disk.Path(dirs[r]);
        run.rows[r].directory = *path;
      }
      if (!out.Push(piece_index, std::move(run))) break;
    }
    disk.ReleaseRecords();
  }

  void ReadWhole(std::size_t piece_index, DiskPipeline<Run>& out) {
    const std::size_t index = pieces[piece_index].disk;
    DiskReading& disk = disks[index];
    const std::size_t offset = request.field == SearchField::Name ? 0 : 152;
    const std::size_t size = request.field == SearchField::Name ? catalog::kNameField : catalog::kTitleField;
    char32_t folded[kMaxFieldChars];
    TextMatch wide_match(*pattern);
    catalog::FileRecord record;
    catalog::FileRecordNumbers numbers;
    std::vector<SearchRow> rows;
    disk.ForEachRecord(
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
    disk.ReleaseRecords();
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
  st.MakePieces();
  st.pipeline.Start(st.pieces.size(), threads,
                    [&st](std::size_t piece, DiskPipeline<State::Run>& p) { st.ScanPiece(piece, p); });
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
