// SearchResultModel: rows added after a sort take their sorted places,
// after the rows with an equal key, and the order is the lists' own.
#include "search/ui/result_model.h"

#include <gtest/gtest.h>

namespace vu {
namespace {

std::vector<std::string> Names(const SearchResultModel& m) {
  std::vector<std::string> out;
  for (const auto& r : m.rows()) out.push_back(r.name + r.title);
  return out;
}

TEST(SearchResultModel, KeepsItsSortForRowsAddedLater) {
  struct Case {
    std::vector<SearchResultModel::Key> keys;
    std::vector<std::string> want;
  } cases[] = {
      // Equal names keep their order: the first rows, then the later ones.
      {{{SearchResultModel::kName, true}}, {"A1", "A3", "B2", "B5", "a4"}},
      {{{SearchResultModel::kName, false}}, {"a4", "B2", "B5", "A1", "A3"}},
      {{{SearchResultModel::kDisk, true}, {SearchResultModel::kName, true}}, {"A1", "B2", "B5", "A3", "a4"}},
  };
  for (const auto& c : cases) {
    SearchResultModel m;
    m.Append({{"B", "d1", "\\", "2"}, {"A", "d1", "\\", "1"}});
    m.SortBy(c.keys);
    m.Append({{"a", "d2", "\\", "4"}, {"A", "d2", "\\", "3"}, {"B", "d1", "\\", "5"}});
    EXPECT_EQ(Names(m), c.want);
    EXPECT_EQ(m.rowCount(), 5);
    EXPECT_EQ(m.data(m.index(0, SearchResultModel::kName), Qt::DisplayRole).toString().toStdString(), c.want[0].substr(0, 1));
  }
}

}  // namespace
}  // namespace vu
