// "再スキャン" from the catalog window's disk menu: the registration dialog
// in its rescan mode, the walk, the difference dialog, the question before
// titles are thrown away, Esc, and another writer between the walk and
// "更新". The catalog window stays open throughout.
#include "catalog/ui/frmRescan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStringListModel>
#include <QTreeWidget>

#include <fstream>

#include "browse/file_titles.h"
#include "catalog/catalog_check.h"
#include "catalog/disk_scan.h"
#include "catalog/ui/fmNewDisk.h"
#include "catalog/ui/frmMenus.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/drive_list_box.h"
#include "tests/catalog/ui/catalog_ui_fixture.h"
#include "tests/qt_wait.h"

namespace vu::catalog_ui_test {
namespace {

using namespace catalog::fixture;

// Calls `f` on the modal dialog of type T once it is open (other modal
// windows may come first).
template <class T, class F>
void WhenModal(F f) {
  // The watcher is planted before the command that opens the dialog, since that command does not
  // come back until the dialogs are closed. The timer goes on firing in the modal event loop and
  // polls every 5 ms for a window of type T.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, f] {
    if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
      // Stopped before `f` runs: `f` can spin an event loop of its own, where a live timer would
      // call it again on the same dialog.
      timer->stop();
      timer->deleteLater();
      f(d);
    }
  });
  timer->start();
}

QStringList Rows(const frmRescan* d) {
  return qobject_cast<QStringListModel*>(d->List1->model())->stringList();
}

// A real folder stands behind drive D. It is scanned into the catalog as TOOLS, given titles and
// then changed, so each test starts with a stored disk that differs from its folder.
class RescanWindows : public CatalogWindowTest {
 protected:
  void SetUp() override {
    CatalogWindowTest::SetUp();
    // The member was built on the placeholder "."; from here on it works on the fixture's own data
    // folder.
    store_ = catalog::CatalogStore(data_.string());
    disk_ = tmp_.path() / "disk";
    sfs::create_directories(disk_ / "DOS");
    // Each file holds its own name, so README.TXT starts out with 10 bytes.
    for (const char* f : {"README.TXT", "KEEP.TXT", "DOS/A.TXT", "DOS/GONE.TXT"}) std::ofstream(disk_ / f) << f;
    WriteSetting("Drives", "D", disk_.string());
    // The setting has to be written first, as the reload is what makes drive D point at the
    // folder.
    drives::DriveTable::Reload();
    catalog::DiskScan scan(store_, {"TOOLS", "FD", "d:", disk_.string()});
    while (scan.Step()) {
    }
    // Step() returning false just means the scan has ended; the state tells whether it ended well.
    ASSERT_EQ(scan.state(), catalog::DiskScan::State::Done);
    browse::TitleEdit e;
    // Folder 0 is the root and 1 is DOS. The titles sit on a file that will grow, one that stays
    // and one that goes, which gives two titles carried over and one lost.
    ASSERT_TRUE(browse::SetTitle(store_, "TOOLS", 0, "README.TXT", "読んで", e));
    ASSERT_TRUE(browse::SetTitle(store_, "TOOLS", 1, "A.TXT", "エー", e));
    ASSERT_TRUE(browse::SetTitle(store_, "TOOLS", 1, "GONE.TXT", "消える", e));
    // The disk changes: one added, one removed, one grown.
    std::ofstream(disk_ / "NEW.TXT") << "n";
    sfs::remove(disk_ / "DOS" / "GONE.TXT");
    // Appending takes README.TXT from 10 bytes to 15, so the walk finds another size.
    std::ofstream(disk_ / "README.TXT", std::ios::app) << "grown";
    main_ = ShowMain();
    Shared().PopupDisk = "TOOLS";
  }

  // Opens the rescan from the menu; `at_difference` answers frmRescan.
  template <class F>
  void Rescan(F at_difference) {
    // Both watchers run at once and tell the dialogs apart by type. What the first one sees goes
    // into members, so the tests can check it after the command has come back.
    WhenModal<fmNewDisk>([this](fmNewDisk* d) {
      caption_ = d->windowTitle();
      genre_ = d->Combo1->currentText();
      name_ = d->Text2->text();
      // True if either field can be edited, so one EXPECT_FALSE covers both.
      editable_ = d->Combo1->isEnabled() || d->Text2->isEnabled();
      drive_ = d->Drive1->drive();
      main_open_ = CurrentMain() != nullptr && CurrentMain()->isVisible();
      QTest::keyClick(d->Drive1, Qt::Key_Return);  // Enter is "実行"
    });
    WhenModal<frmRescan>(at_difference);
    frmMenus::Instance()->RescanCommand();
  }

  // Reads the stored records afresh on each call and maps the full path, such as \DOS\A.TXT, to
  // the title. Record numbers start at 1.
  std::map<std::string, std::string> Titles() {
    std::map<std::string, std::string> out;
    catalog::DirRecordReader dirs;
    catalog::FileRecordReader files;
    EXPECT_TRUE(dirs.Open(store_, "TOOLS"));
    EXPECT_TRUE(files.Open(store_, "TOOLS"));
    for (int n = 1; n <= files.count(); ++n) {
      catalog::FileRecord r;
      std::string path;
      EXPECT_TRUE(files.Read(n, r));
      EXPECT_TRUE(dirs.DirectoryPath(r.DirNo, path));
      out[path + r.Name] = r.Title;
    }
    return out;
  }

  catalog::CatalogStore store_{"."};
  sfs::path disk_;
  Main* main_ = nullptr;
  QString caption_, genre_, name_;
  // These start as the opposite of what the test expects, so a dialog that did not open cannot
  // pass.
  bool editable_ = true, main_open_ = false;
  char drive_ = 0;
};

TEST_F(RescanWindows, TheMenuOffersItAfterTheTwoDiskCommands) {
  QStringList captions;
  for (QAction* a : frmMenus::Instance()->bbbForMain120->actions()) captions << a->text();
  EXPECT_EQ(captions, (QStringList{"ディスク名変更", "削除", "再スキャン"}));
}

TEST_F(RescanWindows, TheDifferenceIsShownAndUpdateAsksBeforeLosingATitle) {
  QString summary;
  QStringList kept_rows, lost_rows;
  bool stayed_open = false;
  Rescan([&](frmRescan* d) {
    summary = d->Label1->text();
    kept_rows = Rows(d);
    EXPECT_TRUE(d->Check1->isChecked());
    EXPECT_EQ(d->Check1->text(), "タイトルの付いた消えたファイルの記録を残す");
    EXPECT_TRUE(d->Command1->isDefault());
    // Clearing the box changes just the mark of GONE.TXT, from "=" (record kept) to "!" (title
    // lost). The rows have to be read once before and once after.
    d->Check1->setChecked(false);
    lost_rows = Rows(d);
    // The answer is set before the click because the question is asked and answered inside
    // click().
    boxes_.Answer(ui::MsgAnswer::No);
    d->Command1->click();
    stayed_open = d->isVisible();
    boxes_.Answer(ui::MsgAnswer::Yes);
    d->Command1->click();
  });
  EXPECT_EQ(caption_, "再スキャン");
  EXPECT_EQ(genre_, "FD");
  EXPECT_EQ(name_, "TOOLS");
  EXPECT_FALSE(editable_);
  EXPECT_EQ(drive_, 'D');
  EXPECT_TRUE(main_open_);
  // NEW.TXT is added, GONE.TXT removed, README.TXT changed; README.TXT and A.TXT keep their
  // titles. The text was read while the box was still ticked, and GONE.TXT's title is counted as
  // lost even then.
  EXPECT_EQ(summary, "追加 1、削除 1、変更 1、タイトル引き継ぎ 2、失われるタイトル 1");
  EXPECT_EQ(kept_rows, (QStringList{"= \\DOS\\GONE.TXT", "+ \\NEW.TXT", "~ \\README.TXT"}));
  EXPECT_EQ(lost_rows, (QStringList{"! \\DOS\\GONE.TXT", "+ \\NEW.TXT", "~ \\README.TXT"}));
  EXPECT_TRUE(stayed_open);  // "No" keeps the dialog
  // One question for each click, and no further box after the update.
  ASSERT_EQ(boxes_.shown().size(), 2u);
  const ui::MsgRequest& q = boxes_.shown()[0];
  EXPECT_EQ(q.text, "タイトルの付いた 1 個のファイルがなくなっています。\rタイトルを捨てて更新しますか？");
  EXPECT_EQ(q.title, "再スキャン");
  EXPECT_EQ(q.icon, ui::MsgIcon::Exclamation);
  EXPECT_EQ(q.buttons, ui::MsgButtons::YesNo);
  EXPECT_EQ(q.default_button, 1);  // No
  // GONE.TXT has no record left, since the box was clear when "Yes" was given.
  EXPECT_EQ(Titles(), (std::map<std::string, std::string>{
                          {"\\README.TXT", "読んで"}, {"\\KEEP.TXT", ""}, {"\\NEW.TXT", ""}, {"\\DOS\\A.TXT", "エー"}}));
  std::vector<std::string> findings;
  ASSERT_TRUE(catalog::CheckCatalog(store_, {}, findings));
  EXPECT_EQ(findings, std::vector<std::string>{});
  ASSERT_EQ(CurrentMain(), main_);
  QTreeWidgetItem* row = main_->ListView1->topLevelItem(main_->RowOf("TOOLS"));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->text(3), "4");  // the list shows the new count
}

TEST_F(RescanWindows, EscAndAnotherWriterChangeNothing) {
  const auto before = Snapshot(data_);
  Rescan([](frmRescan* d) { QTest::keyClick(d->List1, Qt::Key_Escape); });
  EXPECT_EQ(Snapshot(data_), before);

  // The other writer's title is stored after the walk, while the difference is on screen. Check1
  // stays ticked, so no question about lost titles comes before the refusal.
  Rescan([this](frmRescan* d) {
    browse::TitleEdit e;
    ASSERT_TRUE(browse::SetTitle(store_, "TOOLS", 0, "KEEP.TXT", "その間に", e));
    d->Command1->click();
  });
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text, "再スキャンの間にディスクが変更されたので更新しませんでした");
  EXPECT_EQ(boxes_.shown()[0].title, "注意");
  EXPECT_EQ(Titles()["\\KEEP.TXT"], "その間に");
  // GONE.TXT still has its record and title, so no part of the rescan was written.
  EXPECT_EQ(Titles()["\\DOS\\GONE.TXT"], "消える");
  for (const auto& e : sfs::directory_iterator(data_)) EXPECT_NE(e.path().filename().string()[0], ';');
}

}  // namespace
}  // namespace vu::catalog_ui_test
