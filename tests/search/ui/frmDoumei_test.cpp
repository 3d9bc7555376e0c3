// frmDoumei offscreen: its phases in the label, the bar and the captions,
// rows equal to zumora's under the options, an export mid-search whose
// sort stays, no header sort, closing mid-search, and options that cannot
// be used.
#include "search/ui/frmDoumei.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

#include "catalog/journal.h"
#include "platform/text/code_unit_order.h"
#include "platform/ui/choosers.h"
#include "tests/search/ui/search_ui_fixture.h"

namespace vu::search_ui_test {
namespace {

using vu::testing::WaitUntil;

// Runs the duplicate-name window on a small catalog written to disk and compares its rows with
// what zumora's dupes command prints for the same data. SetUp writes and selects two disks; a test
// may replace them or add an options or journal file, but must do so before Load, which either
// gets the search going or refuses with a message box. A timer then moves the search on while the
// event loop runs, so tests wait for finished() or use a small tick budget to catch the window
// partway.
class Doumei : public SearchWindowTest {
 protected:
  void SetUp() override {
    SearchWindowTest::SetUp();
    // README.TXT stands three times and B.DOC twice, while readme.txt differs in case and joins no
    // group, so 3 + 2 = 5 of the six records become rows.
    Select({{"A", {{"DOS", 0}}, {{"README.TXT", 0, "r"}, {"B.DOC", 0, ""}, {"README.TXT", 1, ""}}},
            {"B", {}, {{"readme.txt", 0, ""}, {"B.DOC", 0, ""}, {"README.TXT", 0, "b"}}}},
           0);
  }
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
  // used in a function that returns a pointer.
  frmDoumei* Open() {
    auto* w = new frmDoumei;
    EXPECT_TRUE(w->Load());
    w->show();
    return w;
  }
};

TEST_F(Doumei, ReadsThenListsTheGroupsAsZumoraDoes) {
  frmDoumei* w = Open();
  EXPECT_EQ(w->Label1->text(), "ファイル名読み込み中");
  EXPECT_EQ(w->windowTitle(), "同名検索");
  EXPECT_EQ(w->ProgressBar1->maximum(), 100);
  ASSERT_TRUE(WaitFinished(w));
  EXPECT_EQ(w->Label1->text(), "検索終わりました");
  EXPECT_EQ(w->ProgressBar1->value(), 100);
  EXPECT_TRUE(w->ProgressBar1->updatesEnabled());  // the bar still paints
  EXPECT_EQ(WindowRows(w), ZumoraRows({"dupes"}));
  EXPECT_EQ(w->model()->rowCount(), 5);
  EXPECT_FALSE(w->ListView1->horizontalHeader()->sectionsClickable());
}

TEST_F(Doumei, TheOptionsOfKankyo5Apply) {
  // The pattern takes out README.TXT and readme.txt alike, leaving the B.DOC pair as the one
  // group.
  WriteBytes(data_ / "kankyo5.dat", "3\r\n*.TXT\r\n");
  frmDoumei* w = Open();
  ASSERT_TRUE(WaitFinished(w));
  EXPECT_EQ(WindowRows(w), (std::vector<std::string>{"B.DOC\tA\t\\\t", "B.DOC\tB\t\\\t"}));
}

TEST_F(Doumei, AnOptionThatCannotBeUsedIsNamedAndNothingStarts) {
  // *.TXT is usable but the range [Z-A] runs backwards, so the box has to name the second pattern.
  WriteBytes(data_ / "kankyo5.dat", "2\r\n*.TXT\r\n[Z-A]\r\n");
  frmDoumei w;
  EXPECT_FALSE(w.Load());
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_NE(boxes_.shown()[0].text.find("[Z-A]"), std::string::npos) << boxes_.shown()[0].text;
  EXPECT_FALSE(w.Timer1->isActive());
}

TEST_F(Doumei, AChangeLeftHalfDoneIsNamedAndNothingStarts) {
  WriteBytes(data_ / catalog::kJournalFile, "catalog-journal 1\nop rename\nsum 00000000\n");
  frmDoumei w;
  EXPECT_FALSE(w.Load());
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_NE(boxes_.shown()[0].text.find(catalog::kJournalFile), std::string::npos) << boxes_.shown()[0].text;
  EXPECT_FALSE(w.Timer1->isActive());
  EXPECT_EQ(w.model()->rowCount(), 0);
}

TEST_F(Doumei, CaptionsWhileMinimizedNameThePhase) {
  Select(ManyDisks(6, 3000), 0);
  frmDoumei* w = Open();
  // Small ticks stretch 18000 records over many polls, so that both phases are seen by the loop
  // below.
  w->SetTickBudget(std::chrono::microseconds(0), 200);
  w->showMinimized();
  bool reading = false, comparing = false;
  while (!w->finished()) {
    QTest::qWait(1);
    reading = reading || w->windowTitle().endsWith("%読み込み中");
    comparing = comparing || w->windowTitle().endsWith("%検索中");
    // Label and caption must change phase together: once the label says comparing, a reading
    // caption is an error.
    if (w->Label1->text() == "検索中です...") {
      EXPECT_TRUE(w->windowTitle().endsWith("%検索中"));
    }
  }
  EXPECT_TRUE(reading);
  EXPECT_TRUE(comparing);
  EXPECT_EQ(w->windowTitle(), "検索終了");
  w->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(w->windowTitle(), "同名検索");
}

TEST_F(Doumei, AnExportMidSearchSortsTheRowsAndTheSortStays) {
  Select(ManyDisks(4, 3000), 0);
  const std::vector<std::string> all = ZumoraRows({"dupes"});
  frmDoumei* w = Open();
  w->SetTickBudget(std::chrono::microseconds(0), 100);
  ASSERT_TRUE(WaitUntil([w] { return w->model()->rowCount() >= 200; }, 20000));
  ASSERT_FALSE(w->finished());
  ui::ChooserRecorder choosers;
  choosers.AnswerSaveFile((data_ / "DUP").string());
  w->findChild<QAction*>("f951")->trigger();
  // Copied before events run again, so no later tick can add rows that the exported file lacks.
  std::vector<search::SearchRow> so_far = w->model()->RowsCopy();
  EXPECT_EQ(catalog::fixture::ReadBytes(data_ / "DUP"), browse::ListingFileBytes(browse::DuplicateListing(so_far)));
  ASSERT_TRUE(WaitFinished(w));
  std::vector<std::string> want = all;
  // Column c of a tab-separated row: for "B.DOC\tA\t\\\t" and c = 1, `at` moves to 6 and the cell
  // is "A".
  auto cell = [](const std::string& line, int c) {
    std::size_t at = 0;
    for (int i = 0; i < c; ++i) at = line.find('\t', at) + 1;
    return line.substr(at, line.find('\t', at) - at);
  };
  // The order the export leaves behind is name, disk, directory, and rows arriving afterwards must
  // fit into it.
  std::stable_sort(want.begin(), want.end(), [&](const std::string& a, const std::string& b) {
    for (int c : {0, 1, 2}) {
      if (int k = text::CompareCodeUnits(cell(a, c), cell(b, c)); k != 0) return k < 0;
    }
    return false;
  });
  EXPECT_EQ(WindowRows(w), want);
}

TEST_F(Doumei, ClosingMidSearchStopsItAndShowsTheCatalogWindow) {
  Select(ManyDisks(8, 3000), 0);
  frmDoumei* w = Open();
  w->SetTickBudget(std::chrono::microseconds(0), 50);
  QTest::qWait(5);
  w->findChild<QAction*>("f112")->trigger();
  EXPECT_FALSE(w->finished());
  EXPECT_FALSE(w->Timer1->isActive());
  // The count is taken right after closing and compared once the catalog window is up; a tick
  // still running would have raised it. The window must outlive its closing for this.
  const int rows = w->model()->rowCount();
  ASSERT_TRUE(WaitUntil([] { return CurrentMain() != nullptr; }));
  EXPECT_EQ(w->model()->rowCount(), rows);
  EXPECT_EQ(Shared().SearchMode, 0);
}

}  // namespace
}  // namespace vu::search_ui_test
