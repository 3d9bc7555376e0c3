#include "search/ui/result_model.h"

#include <algorithm>

#include "platform/text/code_unit_order.h"

namespace vu {

namespace {

const char* const kCaptions[] = {"ファイル名", "ディスク名", "ディレクトリ", "タイトル"};

const std::string& Cell(const search::SearchRow& r, SearchResultModel::Column c) {
  switch (c) {
    case SearchResultModel::kName: return r.name;
    case SearchResultModel::kDisk: return r.disk;
    case SearchResultModel::kDirectory: return r.directory;
    case SearchResultModel::kTitle: return r.title;
  }
  return r.name;
}

}  // namespace

SearchResultModel::SearchResultModel(QObject* parent) : QAbstractTableModel(parent) {}

int SearchResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SearchResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant SearchResultModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount() || index.column() > kTitle) return {};
  return QString::fromUtf8(Cell(rows_[static_cast<std::size_t>(index.row())], static_cast<Column>(index.column())));
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section > kTitle) return {};
  if (role == Qt::DisplayRole || role == Qt::UserRole) return QString::fromUtf8(kCaptions[section]);
  return {};
}

bool SearchResultModel::Less(const search::SearchRow& a, const search::SearchRow& b) const {
  for (const Key& k : keys_) {
    const int c = text::CompareCodeUnits(Cell(a, k.column), Cell(b, k.column));
    if (c != 0) return k.ascending ? c < 0 : c > 0;
  }
  return false;
}

void SearchResultModel::Append(std::vector<search::SearchRow> rows) {
  if (rows.empty()) return;
  const auto first = static_cast<int>(rows_.size());
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  endInsertRows();
  if (!sorted()) return;
  // The new rows sorted among themselves, then merged after their equals.
  emit layoutAboutToBeChanged();
  auto less = [this](const search::SearchRow& a, const search::SearchRow& b) { return Less(a, b); };
  const auto mid = rows_.begin() + first;
  std::stable_sort(mid, rows_.end(), less);
  std::inplace_merge(rows_.begin(), mid, rows_.end(), less);
  emit layoutChanged();
}

void SearchResultModel::SortBy(std::vector<Key> keys) {
  emit layoutAboutToBeChanged();
  keys_ = std::move(keys);
  std::stable_sort(rows_.begin(), rows_.end(),
                   [this](const search::SearchRow& a, const search::SearchRow& b) { return Less(a, b); });
  emit layoutChanged();
}

}  // namespace vu
