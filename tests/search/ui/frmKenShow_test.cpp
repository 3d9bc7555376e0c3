// frmKensaku and frmKenShow offscreen: the dialog's two modes and its ways
// out, the results window's label, bar and captions, sorting and exporting
// while the rows still come, closing mid-search, faults, and rows equal to
// zumora's.
#include "search/ui/frmKenShow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

#include "platform/settings/settings_store.h"
#include "platform/text/code_unit_order.h"
#include "platform/ui/choosers.h"
#include "platform/ui/twips.h"
#include "search/ui/frmKensaku.h"
#include "tests/search/ui/search_ui_fixture.h"

namespace vu::search_ui_test {
namespace {

namespace fs = std::filesystem;
using vu::testing::WaitUntil;

// Drives the search dialog and its results window through the shared selection, and checks rows,
// captions and exported files against zumora's output for the same catalog. A test writes the
// disks, puts mode and pattern into Shared(), then calls Load and show; the search advances by
// timer only while events are processed. Mid-search tests therefore set a small tick budget, wait
// for some rows, act, and then let the search end or close it. Leaving either window must bring
// the catalog window back and reset SearchMode to 0.
template <class T>
T* Find() {
  // The dialog creates the results window itself, so a test has no pointer to it. Hidden windows
  // are skipped, and nullptr means that none is on screen.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
  }
  return nullptr;
}

// One column of each tab-separated row. The column must exist: a missing tab makes find return
// npos, and npos + 1 wraps to 0, back to the first cell.
std::vector<std::string> Cells(const std::vector<std::string>& lines, int column) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    std::size_t at = 0;
    for (int c = 0; c < column; ++c) at = l.find('\t', at) + 1;
    out.push_back(l.substr(at, l.find('\t', at) - at));
  }
  return out;
}

class KenShow : public SearchWindowTest {
 protected:
  void SetUp() override {
    SearchWindowTest::SetUp();
    // Five records in all, which is the bar's maximum in a later test. The titles ABC and xabcx
    // both fit *abc*, one of them only when case is ignored.
    Select({{"A", {{"DOS", 0}}, {{"README.TXT", 0, "r"}, {"B.DOC", 0, ""}, {"LHA.EXE", 1, "ABC"}}},
            {"B", {}, {{"readme.txt", 0, ""}, {"X", 0, "xabcx"}}}},
           2);
  }
  // Mode and pattern must be in Shared() before Load, since the window is given neither as an
  // argument.
  frmKenShow* Open(const std::string& pattern, int mode = 2) {
    Shared().SearchMode = mode;
    Shared().SearchPattern = pattern;
    auto* w = new frmKenShow;
    EXPECT_TRUE(w->Load());
    w->show();
    return w;
  }
};

TEST_F(KenShow, TheDialogStartsByModeAndHandsOverAValidPattern) {
  for (int mode : {2, 3}) {
    Shared().SearchMode = mode;
    frmKensaku d;
    d.Load();
    EXPECT_EQ(d.windowTitle(), "ファイル名から検索");
    EXPECT_EQ(d.Label1->text(), mode == 2 ? "ファイル名" : "タイトル");
    EXPECT_EQ(d.Text1->text(), mode == 2 ? "*.*" : "");
  }
  Shared().SearchMode = 2;
  auto* d = new frmKensaku;
  d->Load();
  d->show();
  // The bracket is never closed, so the pattern cannot be compiled. The dialog has to stay open
  // and usable, as the same one is given a valid pattern next.
  d->Text1->setText("[AB");
  QTest::keyClick(d->Text1, Qt::Key_Return);
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_NE(boxes_.shown()[0].text.find("[AB"), std::string::npos);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(Find<frmKenShow>(), nullptr);

  d->Text1->setText("readme.*");
  QTest::keyClick(d->Text1, Qt::Key_Return);
  EXPECT_FALSE(d->isVisible());
  frmKenShow* w = Find<frmKenShow>();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitFinished(w));
  EXPECT_EQ(WindowRows(w), ZumoraRows({"search", "readme.*", "A", "B"}));
  // Handing over to the results window is no way out of the dialog, so the catalog window must not
  // appear.
  EXPECT_EQ(CurrentMain(), nullptr);
}

TEST_F(KenShow, EveryWayOutOfTheDialogShowsTheCatalogWindow) {
  const std::function<void(frmKensaku*)> ways[] = {
      [](frmKensaku* d) { d->Command2->click(); },
      [](frmKensaku* d) { QTest::keyClick(d->Text1, Qt::Key_Escape); },
      [](frmKensaku* d) { d->close(); },
      [](frmKensaku* d) {
        // Confirming an empty pattern counts as leaving, not as a faulty pattern.
        d->Text1->clear();
        d->Command1->click();
      },
  };
  for (const auto& way : ways) {
    Shared().SearchMode = 2;
    auto* d = new frmKensaku;
    // The dialog may be gone after way(d), so d is not touched from there on.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->Load();
    d->show();
    way(d);
    ASSERT_TRUE(WaitUntil([] { return CurrentMain() != nullptr; }));
    EXPECT_EQ(Find<frmKenShow>(), nullptr);
    EXPECT_EQ(Shared().SearchMode, 0);
    // Closed before the next round, whose wait would otherwise be met at once by this window.
    CurrentMain()->close();
    QApplication::processEvents();
  }
}

TEST_F(KenShow, LabelBarAndCaptionsFollowTheSearch) {
  frmKenShow* w = Open("*.txt");
  EXPECT_EQ(w->Label1->text(), "検索中");
  EXPECT_EQ(w->windowTitle(), "ファイル名検索");
  EXPECT_EQ(w->ProgressBar1->maximum(), 5);
  w->showMinimized();
  QApplication::processEvents();
  EXPECT_TRUE(w->minimized());
  ASSERT_TRUE(WaitFinished(w));
  EXPECT_EQ(w->Label1->text(), "検索終わりました");
  EXPECT_EQ(w->ProgressBar1->value(), 5);
  EXPECT_EQ(w->windowTitle(), "検索終了");
  w->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(w->windowTitle(), "ファイル名検索");
}

TEST_F(KenShow, TheCaptionCountsUpWhileMinimized) {
  Select(ManyDisks(6, 3000), 2);
  frmKenShow* w = Open("*");
  w->SetTickBudget(std::chrono::microseconds(0), 500);
  w->showMinimized();
  std::vector<int> seen;
  while (!w->finished()) {
    QTest::qWait(1);
    const QString t = w->windowTitle();
    // "%検索中" is four characters, so "37%検索中" leaves "37". Other captions are passed over, as toInt
    // would turn them into 0 and break the rising order.
    if (t.endsWith("%検索中")) seen.push_back(t.chopped(4).toInt());
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_LE(seen.back(), 100);
  EXPECT_EQ(w->windowTitle(), "検索終了");
}

TEST_F(KenShow, NoRecordsAtAllFillsTheBarAtOnce) {
  // A disk without records gives the bar nothing to count, yet it must still end up full.
  Select({{"E", {}, {}}}, 2);
  frmKenShow* w = Open("*");
  ASSERT_TRUE(WaitFinished(w));
  EXPECT_EQ(w->ProgressBar1->value(), w->ProgressBar1->maximum());
  EXPECT_EQ(w->model()->rowCount(), 0);
}

TEST_F(KenShow, ATitleSearchListsWhatZumoraLists) {
  frmKenShow* w = Open("*abc*", 3);
  ASSERT_TRUE(WaitFinished(w));
  EXPECT_EQ(WindowRows(w), ZumoraRows({"search", "--title", "*abc*", "A", "B"}));
  EXPECT_EQ(w->model()->rowCount(), 2);
}

TEST_F(KenShow, AHeaderSortMidSearchPlacesLaterRowsAndTogglesOnce) {
  Select(ManyDisks(4, 3000), 2);
  const std::vector<std::string> all = ZumoraRows({"search", "*"});
  frmKenShow* w = Open("*");
  w->SetTickBudget(std::chrono::microseconds(0), 300);
  ASSERT_TRUE(WaitUntil([w] { return w->model()->rowCount() >= 600; }));
  ASSERT_FALSE(w->finished());
  // Emits the header's signal directly, without a mouse click.
  w->ListView1->horizontalHeader()->sectionClicked(2);  // directory, ascending
  ASSERT_TRUE(WaitFinished(w));
  std::vector<std::string> want = all;
  // Each disk has 2000 rows in the root and 1000 in SUB, so nearly all keys tie. The stable sort
  // keeps ties in zumora's order, which the window must match even for rows that came after the
  // click.
  std::stable_sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
    return text::CodeUnitLess(Cells({a}, 2)[0], Cells({b}, 2)[0]);
  });
  EXPECT_EQ(WindowRows(w), want);
  // The direction flips with each click, even on another column. A click handled twice would have
  // left the directory sort descending.
  w->ListView1->horizontalHeader()->sectionClicked(0);  // name, descending
  std::vector<std::string> names = Cells(WindowRows(w), 0);
  // With the arguments swapped, is_sorted accepts falling names and equal neighbours.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return text::CodeUnitLess(b, a);
  }));
}

TEST_F(KenShow, AnExportMidSearchWritesTheRowsSoFarAndItsSortStays) {
  Select(ManyDisks(4, 3000), 2);
  const std::vector<std::string> all = ZumoraRows({"search", "*"});
  frmKenShow* w = Open("*");
  w->SetTickBudget(std::chrono::microseconds(0), 300);
  ASSERT_TRUE(WaitUntil([w] { return w->model()->rowCount() >= 600; }));
  ASSERT_FALSE(w->finished());
  ui::ChooserRecorder choosers;
  choosers.AnswerSaveFile((data_ / "LIST").string());
  w->findChild<QAction*>("gd154")->trigger();
  // No events run between the export and this copy, so both hold the same rows.
  std::vector<search::SearchRow> so_far = w->model()->RowsCopy();
  EXPECT_EQ(catalog::fixture::ReadBytes(data_ / "LIST"), browse::ListingFileBytes(browse::SearchListing(so_far)));
  // The chosen name is used as it is, with no extension added.
  EXPECT_FALSE(fs::exists(data_ / "LIST.TXT"));
  ASSERT_TRUE(WaitFinished(w));
  // Disk, then directory, then name, whatever came first.
  std::vector<std::string> want = all;
  // Names compare by code unit, not by number: F10.TXT comes before F2.TXT because '1' is below
  // '2'.
  std::stable_sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
    for (int c : {1, 2, 0}) {
      if (int k = text::CompareCodeUnits(Cells({a}, c)[0], Cells({b}, c)[0]); k != 0) return k < 0;
    }
    return false;
  });
  EXPECT_EQ(WindowRows(w), want);
}

TEST_F(KenShow, ClosingMidSearchStopsItAndShowsTheCatalogWindow) {
  Select(ManyDisks(8, 3000), 2);
  frmKenShow* w = Open("*");
  w->SetTickBudget(std::chrono::microseconds(0), 100);
  ASSERT_TRUE(WaitUntil([w] { return w->model()->rowCount() > 0; }));
  w->findChild<QAction*>("pppEnd")->trigger();
  // Taken at once after closing; the same count after the wait shows that no tick added rows.
  const int rows = w->model()->rowCount();
  EXPECT_FALSE(w->finished());
  EXPECT_FALSE(w->Timer1->isActive());
  ASSERT_TRUE(WaitUntil([] { return CurrentMain() != nullptr; }));
  EXPECT_EQ(w->model()->rowCount(), rows);
  EXPECT_EQ(Shared().SearchMode, 0);
  // The default is empty, so a non-empty value shows that closing stored the window's width.
  EXPECT_FALSE(ReadSetting("frmKenShow", "Width", "").empty());
}

TEST_F(KenShow, ADiskThatCannotBeReadIsNamedInOneBoxAtTheEnd) {
  // Removed after the disk was selected, so the fault only appears when the search reads A. B's
  // rows must still be listed.
  fs::remove(data_ / "A" / "file.dat");
  frmKenShow* w = Open("*");
  ASSERT_TRUE(WaitFinished(w));
  EXPECT_EQ(WindowRows(w), (std::vector<std::string>{"readme.txt\tB\t\\\t", "X\tB\t\\\txabcx"}));
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].title, "エラー");
  EXPECT_NE(boxes_.shown()[0].text.find("A: A/file.dat"), std::string::npos) << boxes_.shown()[0].text;
}

TEST_F(KenShow, APendingChangeIsSaidAndNoSearchStarts) {
  WriteBytes(data_ / "catalog;journal", "catalog-journal 1\nop rename\n");
  Shared().SearchPattern = "*";
  frmKenShow w;
  EXPECT_FALSE(w.Load());
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_NE(boxes_.shown()[0].text.find("catalog;journal"), std::string::npos);
  EXPECT_FALSE(w.Timer1->isActive());
}

TEST_F(KenShow, TheListShowsOnlyAboveSevenHundredTwips) {
  frmKenShow* w = Open("*");
  // At 96 dots per inch 600 twips are 40 pixels, under the limit, while the 300 pixels below are
  // 4500 twips.
  w->resize(400, ui::TwipsToPixels(600));
  QApplication::processEvents();
  EXPECT_FALSE(w->Frame1->isVisible());
  w->resize(400, 300);
  QApplication::processEvents();
  EXPECT_TRUE(w->Frame1->isVisible());
  EXPECT_TRUE(w->ListView1->isVisible());
}

}  // namespace
}  // namespace vu::search_ui_test
