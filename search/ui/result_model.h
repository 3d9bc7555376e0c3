// The rows of a search window's list, as a model for its list view: four
// columns keyed by caption, rows kept in a vector, no item per row.
//
// The model keeps the order last chosen (a header click, or the order of
// an export) and every row added later goes to its sorted place, after
// the rows with an equal key. Texts compare as the lists compare them
// (text::CompareCodeUnits).
#pragma once

#include <QAbstractTableModel>

#include <deque>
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

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Appends rows in their order, or each to its sorted place.
  void Append(std::vector<search::SearchRow> rows);
  // Sorts the rows stably by `keys` (the first decides, the next break its
  // ties) and keeps that order for rows added later.
  void SortBy(std::vector<Key> keys);

  // In a deque: a long list grows without moving what it holds.
  const std::deque<search::SearchRow>& rows() const { return rows_; }
  std::vector<search::SearchRow> RowsCopy() const { return {rows_.begin(), rows_.end()}; }
  bool sorted() const { return !keys_.empty(); }

 private:
  bool Less(const search::SearchRow& a, const search::SearchRow& b) const;

  std::deque<search::SearchRow> rows_;
  std::vector<Key> keys_;
};

}  // namespace vu
