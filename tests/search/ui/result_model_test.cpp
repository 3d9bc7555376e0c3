// SearchResultModel: rows added after a sort take their sorted places,
// after the rows with an equal key, and the order is the lists' own; rows
// given as texts are copied in and shown only once committed.
#include "search/ui/result_model.h"

#include <gtest/gtest.h>

namespace vu {
namespace {

std::vector<std::string> Names(const SearchResultModel& m) {
  std::vector<std::string> out;
  for (const auto& r : m.RowsCopy()) out.push_back(r.name + r.title);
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

TEST(SearchResultModel, KeepsItsOwnCopyOfTextsGivenRowByRow) {
  const std::string long_title(100000, 'T');  // longer than a block of the model's texts
  const std::vector<search::SearchRow> want = {
      {"SAME.TXT", "D1", "\\", ""},      {"SAME.TXT", "D2", "\\", "タイトル"},
      {"SAME.TXT", "D1", "\\DOS\\", "タイトル"}, {"OTHER.TXT", "D3", "\\DOS\\", long_title},
      {"", "D1", "\\", ""},
  };
  SearchResultModel m;
  for (const search::SearchRow& r : want) {
    // Texts that are gone once the row is added: the model must not point at them.
    search::SearchRow given = r;
    m.Add(given.name, given.disk, given.directory, given.title);
    std::fill(given.name.begin(), given.name.end(), '?');
    std::fill(given.disk.begin(), given.disk.end(), '?');
    std::fill(given.directory.begin(), given.directory.end(), '?');
    std::fill(given.title.begin(), given.title.end(), '?');
  }
  EXPECT_EQ(m.rowCount(), 0);
  EXPECT_EQ(m.pending(), want.size());
  m.Commit();
  EXPECT_EQ(m.rowCount(), static_cast<int>(want.size()));
  EXPECT_EQ(m.pending(), 0u);
  const std::vector<search::SearchRow> got = m.RowsCopy();
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].name, want[i].name) << i;
    EXPECT_EQ(got[i].disk, want[i].disk) << i;
    EXPECT_EQ(got[i].directory, want[i].directory) << i;
    EXPECT_EQ(got[i].title, want[i].title) << i;
  }
  EXPECT_EQ(m.data(m.index(1, SearchResultModel::kTitle), Qt::DisplayRole).toString(), QString::fromUtf8("タイトル"));
}

}  // namespace
}  // namespace vu
