// The rows of a search window's list, as a model for its list view: four
// columns keyed by caption, no item per row.
//
// A row is kept small, as its texts' places: the names and titles in
// blocks of the model's own, each disk name and directory once however
// many rows name it. A list of a million rows is then a few allocations,
// taken and freed at once, not four strings a row.
//
// The model keeps the order last chosen (a header click, or the order of
// an export) and every row added later goes to its sorted place, after
// the rows with an equal key. Texts compare as the lists compare them
// (text::CompareCodeUnits).
#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "search/search_types.h"

namespace vu {

class SearchResultModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { kName = 0, kDisk = 1, kDirectory = 2, kTitle = 3 };
  struct Key {
    Column column;
    bool ascending = true;
  };

  explicit SearchResultModel(QObject* parent = nullptr);
  ~SearchResultModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // A row as its four texts, copied in (they need last only for the call);
  // it is held back from the list until Commit.
  void Add(std::string_view name, std::string_view disk, std::string_view directory, std::string_view title);
  // The rows added since the last Commit join the list, in their order or
  // each in its sorted place.
  void Commit();
  std::size_t pending() const { return rows_.size() - shown_; }
  // Adds `rows` and commits them with any added before.
  void Append(const std::vector<search::SearchRow>& rows);
  // Sorts the rows stably by `keys` (the first decides, the next break its
  // ties) and keeps that order for rows added later.
  void SortBy(std::vector<Key> keys);

  // The rows shown, in their order, as texts.
  std::vector<search::SearchRow> RowsCopy() const;
  bool sorted() const { return !keys_.empty(); }

 private:
  struct Row {
    const char* name;
    const char* title;
    std::uint32_t name_size, title_size;
    std::uint32_t disk, directory;  // in pooled_
  };
  std::string_view Cell(const Row& r, Column c) const;
  bool Less(const Row& a, const Row& b) const;
  // `text` in the blocks; the same place as the last text kept when equal.
  std::string_view Keep(std::string_view text, std::string_view& last);
  // The index of `text` in pooled_, added the first time.
  std::uint32_t Pool(std::string_view text, std::uint32_t& last);

  // In a deque: a long list grows without moving what it holds.
  std::deque<Row> rows_;
  std::size_t shown_ = 0;  // rows_ from here on wait for Commit
  std::vector<Key> keys_;

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  char* end_ = nullptr;
  std::string_view last_name_, last_title_;
  std::vector<std::string_view> pooled_;
  std::unordered_map<std::string_view, std::uint32_t> pool_;
  std::uint32_t last_disk_ = UINT32_MAX, last_directory_ = UINT32_MAX;
  struct Hint {
    const char* at = nullptr;
    std::uint32_t index = 0;
  };
  static constexpr std::size_t kHints = 256;
  Hint hints_[kHints];
};

}  // namespace vu
