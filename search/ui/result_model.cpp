/*
 * Holds the rows compactly: names and titles are copied into large blocks, disks and directories
 * are pooled and held by index. Add only queues a row behind shown_; Commit announces the queued
 * rows to the view and, when a sort is set, merges them into it. The blocks are not moved when
 * more are added, so the pointers in rows and the views in the pool stay valid as both grow.
 */
#include "search/ui/result_model.h"

#include <algorithm>
#include <cstring>

#include "platform/text/code_unit_order.h"

namespace vu {

namespace {

const char* const kCaptions[] = {"ファイル名", "ディスク名", "ディレクトリ", "タイトル"};
constexpr std::size_t kBlock = 64 << 10;

}  // namespace

SearchResultModel::SearchResultModel(QObject* parent) : QAbstractTableModel(parent) {}
SearchResultModel::~SearchResultModel() = default;

int SearchResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_);
}

int SearchResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

// The view points into the model's own storage and copies nothing.
std::string_view SearchResultModel::Cell(const Row& r, Column c) const {
  switch (c) {
    case kName: return {r.name, r.name_size};
    case kDisk: return pooled_[r.disk];
    case kDirectory: return pooled_[r.directory];
    case kTitle: return {r.title, r.title_size};
  }
  return {r.name, r.name_size};
}

QVariant SearchResultModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount() || index.column() > kTitle) return {};
  const std::string_view text = Cell(rows_[static_cast<std::size_t>(index.row())], static_cast<Column>(index.column()));
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section > kTitle) return {};
  if (role == Qt::DisplayRole || role == Qt::UserRole) return QString::fromUtf8(kCaptions[section]);
  return {};
}

// Copies the text to the free end of the current block, or returns the previous copy when the text
// repeats it. With 100 bytes left, a text of 120 opens a new block and the 100 stay unused; one
// longer than kBlock gets a block of its own size. An empty text takes no room and leaves `last`
// as it was, so the next text can still share.
std::string_view SearchResultModel::Keep(std::string_view text, std::string_view& last) {
  if (text.empty()) return {};
  if (text.size() == last.size() && std::memcmp(text.data(), last.data(), text.size()) == 0) return last;
  if (static_cast<std::size_t>(end_ - free_) < text.size()) {
    const std::size_t size = std::max(kBlock, text.size());
    blocks_.push_back(std::make_unique<char[]>(size));
    free_ = blocks_.back().get();
    end_ = free_ + size;
  }
  std::memcpy(free_, text.data(), text.size());
  last = {free_, text.size()};
  free_ += text.size();
  return last;
}

// Tries the cheapest way first: the index used last, then the hint for the text's address, then
// the map. Equal texts therefore get one index, whichever way finds it.
std::uint32_t SearchResultModel::Pool(std::string_view text, std::uint32_t& last) {
  if (last < pooled_.size() && pooled_[last] == text) return last;
  // A search hands over each disk's name and each directory from one place
  // of its own: the place finds the text's index without hashing it, and
  // the text is still compared.
  auto& hint = hints_[(reinterpret_cast<std::uintptr_t>(text.data()) >> 3) % kHints];
  // The address alone proves nothing, since a buffer may have been refilled with another text. A
  // slot taken over by another address only costs a map lookup.
  if (hint.at == text.data() && hint.index < pooled_.size() && pooled_[hint.index] == text) return last = hint.index;
  std::uint32_t index;
  if (const auto found = pool_.find(text); found != pool_.end()) {
    index = found->second;
  } else {
    // An empty `last` makes Keep store a fresh copy without disturbing the name and title
    // memories. The map's key must view that copy, as the caller's text may not outlive the call.
    std::string_view none;
    const std::string_view kept = Keep(text, none);
    index = static_cast<std::uint32_t>(pooled_.size());
    pooled_.push_back(kept);
    pool_.emplace(kept, index);
  }
  hint = {text.data(), index};
  return last = index;
}

void SearchResultModel::Add(std::string_view name, std::string_view disk, std::string_view directory,
                            std::string_view title) {
  // Names and titles remember their last text separately, so a run of equal names shares one copy
  // even when the titles differ.
  const std::string_view n = Keep(name, last_name_);
  const std::string_view t = Keep(title, last_title_);
  rows_.push_back({n.data(), t.data(), static_cast<std::uint32_t>(n.size()), static_cast<std::uint32_t>(t.size()),
                   Pool(disk, last_disk_), Pool(directory, last_directory_)});
}

void SearchResultModel::Append(const std::vector<search::SearchRow>& rows) {
  for (const search::SearchRow& r : rows) Add(r.name, r.disk, r.directory, r.title);
  Commit();
}

// Later keys decide only when the earlier ones are equal. Rows equal on all keys give false both
// ways, so the stable sorts keep their order.
bool SearchResultModel::Less(const Row& a, const Row& b) const {
  for (const Key& k : keys_) {
    const int c = text::CompareCodeUnits(Cell(a, k.column), Cell(b, k.column));
    if (c != 0) return k.ascending ? c < 0 : c > 0;
  }
  return false;
}

void SearchResultModel::Commit() {
  // Qt needs a last row not before the first, which an empty insertion would break.
  if (pending() == 0) return;
  const std::size_t first = shown_;
  beginInsertRows({}, static_cast<int>(first), static_cast<int>(rows_.size()) - 1);
  // rowCount reads shown_, so it changes between the begin and end calls.
  shown_ = rows_.size();
  endInsertRows();
  if (!sorted()) return;
  // The new rows sorted among themselves, then merged after their equals.
  emit layoutAboutToBeChanged();
  auto less = [this](const Row& a, const Row& b) { return Less(a, b); };
  // Shown A C with new B A: the tail becomes A B and the merge gives A A B C, the older A first.
  // This relies on the shown part being in keys_ order already.
  const auto mid = rows_.begin() + static_cast<std::ptrdiff_t>(first);
  std::stable_sort(mid, rows_.end(), less);
  std::inplace_merge(rows_.begin(), mid, rows_.end(), less);
  emit layoutChanged();
}

// Sorts only the shown rows; queued ones stay behind them until Commit merges them by the keys
// kept here. Being stable, a sort by disk after one by name leaves the names in order within each
// disk.
void SearchResultModel::SortBy(std::vector<Key> keys) {
  emit layoutAboutToBeChanged();
  keys_ = std::move(keys);
  const auto end = rows_.begin() + static_cast<std::ptrdiff_t>(shown_);
  std::stable_sort(rows_.begin(), end, [this](const Row& a, const Row& b) { return Less(a, b); });
  emit layoutChanged();
}

// Full strings in the present order, without the rows still queued.
std::vector<search::SearchRow> SearchResultModel::RowsCopy() const {
  std::vector<search::SearchRow> out;
  out.reserve(shown_);
  for (std::size_t i = 0; i < shown_; ++i) {
    const Row& r = rows_[i];
    out.push_back({std::string(Cell(r, kName)), std::string(Cell(r, kDisk)), std::string(Cell(r, kDirectory)),
                   std::string(Cell(r, kTitle))});
  }
  return out;
}

}  // namespace vu
