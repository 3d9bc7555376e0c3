// The title dialog from the browser: Enter or a double-click on a row opens
// it prefilled, "決定" stores the title in the record and the row shows it,
// "キャンセル" changes nothing, and a right click leads to no dialog.
#include "browse/ui/frmInsTitle.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "browse/ui/frDataBase.h"
#include "catalog/catalog_check.h"
#include "catalog/record_files.h"
#include "tests/browse/ui/browser_fixture.h"
#include "tests/qt_wait.h"

namespace vu::catalog_ui_test {
namespace {

using namespace catalog::fixture;

class TitleDialog : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    w_ = Open();
  }
  void ClickRow(int row, Qt::MouseButton button = Qt::LeftButton) {
    QRect r = w_->ListView1->visualItemRect(w_->ListView1->topLevelItem(row));
    QTest::mouseClick(w_->ListView1->viewport(), button, {}, r.center());
  }
  std::string StoredTitle(int record) {
    catalog::FileRecordReader files;
    EXPECT_TRUE(files.Open(catalog::CatalogStore("."), kDiskNameUtf8));
    catalog::FileRecord r;
    EXPECT_TRUE(files.Read(record, r));
    return r.Title;
  }
  frDataBase* w_ = nullptr;
};

TEST_F(TitleDialog, EnterOnARowStoresTheTitleAndTheRowShowsIt) {
  ClickRow(0);  // README.TXT
  bool opened = false;
  AnswerModal<frmInsTitle>([&opened, this](frmInsTitle* d) {
    opened = true;
    EXPECT_EQ(d->windowTitle(), "タイトル入力：README.TXT");
    EXPECT_EQ(d->Text1->text(), "");
    // A key that reaches the list while the dialog is open (before the
    // window manager has given it the focus) moves no title elsewhere.
    QTest::keyClick(w_->ListView1, Qt::Key_End);
    QApplication::processEvents();
    d->Text1->setText(QString::fromUtf8("説明書"));
    d->Command1->click();
  });
  QTest::keyClick(w_->ListView1, Qt::Key_Return);
  EXPECT_TRUE(opened);
  EXPECT_EQ(StoredTitle(1), "説明書");
  const int row = w_->RowOf("README.TXT");
  ASSERT_GE(row, 0);
  EXPECT_EQ(w_->ListView1->topLevelItem(row)->text(1), "説明書");
  EXPECT_EQ(w_->ListView1->topLevelItem(row)->text(2), "97/05/12");  // the date stays
  std::vector<std::string> findings;
  ASSERT_TRUE(catalog::CheckCatalog(catalog::CatalogStore("."), {}, findings));
  EXPECT_TRUE(findings.empty()) << findings[0];
}

TEST_F(TitleDialog, ADoubleClickOpensItPrefilledAndCancelChangesNothing) {
  w_->NodeClick(w_->TreeView1->topLevelItem(0)->child(1));  // UTIL: ソフト一覧.TXT with its title
  const std::string before = ReadBytes(data_ / kDiskNameUtf8 / "file.dat");
  bool opened = false;
  AnswerModal<frmInsTitle>([&opened](frmInsTitle* d) {
    opened = true;
    EXPECT_EQ(d->Text1->text(), "ソフトの一覧");
    d->Text1->setText("X");
    d->Command2->click();
  });
  QRect r = w_->ListView1->visualItemRect(w_->ListView1->topLevelItem(0));
  QTest::mouseClick(w_->ListView1->viewport(), Qt::LeftButton, {}, r.center());
  QTest::mouseDClick(w_->ListView1->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_TRUE(opened);
  EXPECT_EQ(ReadBytes(data_ / kDiskNameUtf8 / "file.dat"), before);
  EXPECT_EQ(w_->ListView1->topLevelItem(0)->text(1), "ソフトの一覧");
}

TEST_F(TitleDialog, AfterARightClickEnterOpensNothingUntilARowIsClicked) {
  ClickRow(0, Qt::RightButton);
  ASSERT_TRUE(vu::testing::WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
  QApplication::activePopupWidget()->close();
  QTest::keyClick(w_->ListView1, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace vu::catalog_ui_test
