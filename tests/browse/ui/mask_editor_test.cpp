// The pattern-list editor and its entry dialog on both files: the duplicate
// search's options over the catalog window and the display masks over the
// browser, whose list follows the masks when the editor closes.
#include "browse/ui/mask_editor.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "tests/browse/ui/browser_fixture.h"
#include "tests/qt_wait.h"

namespace vu::catalog_ui_test {
namespace {

using namespace catalog::fixture;

QStringList Items(QListWidget* l) {
  QStringList out;
  for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
  return out;
}

// Types `text` into the entry dialog that "追加" opens and presses OK.
void AddPattern(PatternEditor& editor, const char* text) {
  AnswerNextModal<PatternEntry>([text](PatternEntry* e) {
    e->Text1->setText(QString::fromUtf8(text));
    e->Command1->click();
    if (e->isVisible()) e->Command2->click();  // refused: leave it
  });
  editor.Command1->click();
}

class MaskEditor : public CatalogWindowTest {
 protected:
  void SetUp() override {
    CatalogWindowTest::SetUp();
    ASSERT_EQ(chdir(data_.c_str()), 0);
  }
  void Add(PatternEditor& editor, const char* text) { AddPattern(editor, text); }
  std::string File(const char* name) const { return ReadBytes(data_ / name); }
};

TEST_F(MaskEditor, TheDuplicateOptionsFromAnEmptyFileToThreeLines) {
  WriteBytes(data_ / "kankyo5.dat", "");
  frmMask2 editor(nullptr);
  editor.Load();
  editor.show();
  EXPECT_EQ(editor.windowTitle(), "同名検索：オプション");
  EXPECT_EQ(File("kankyo5.dat"), "1\r\n");
  EXPECT_TRUE(editor.Option1->isChecked());
  EXPECT_EQ(editor.Option1->text(), "すべてチェックする");
  EXPECT_EQ(editor.Option3->text(), "これらのファイルは検索からはずす");
  EXPECT_EQ(editor.List1->count(), 0);

  Add(editor, "*.TMP");
  Add(editor, "*.BAK");
  EXPECT_EQ(Items(editor.List1), (QStringList{"*.BAK", "*.TMP"}));  // sorted; the file keeps its order
  EXPECT_EQ(File("kankyo5.dat"), "1\r\n*.TMP\r\n*.BAK\r\n");
  editor.Option3->setChecked(true);
  editor.close();  // the close box: the window has no OK button
  EXPECT_EQ(File("kankyo5.dat"), "3\r\n*.TMP\r\n*.BAK\r\n");
}

TEST_F(MaskEditor, RemovingTakesEveryEqualLineAndAnEmptyOrBadEntryAddsNothing) {
  WriteBytes(data_ / "kankyo5.dat", "2\r\n*.BAK\r\nA*\r\n*.BAK\r\n");
  frmMask2 editor(nullptr);
  editor.Load();
  EXPECT_TRUE(editor.Option2->isChecked());
  ASSERT_EQ(Items(editor.List1), (QStringList{"*.BAK", "*.BAK", "A*"}));
  editor.List1->item(0)->setSelected(true);
  editor.Command2->click();
  EXPECT_EQ(Items(editor.List1), QStringList{"A*"});
  EXPECT_EQ(File("kankyo5.dat"), "2\r\nA*\r\n");

  Add(editor, "");
  Add(editor, "[B");  // the match cannot use it
  EXPECT_EQ(Items(editor.List1), QStringList{"A*"});
  EXPECT_EQ(File("kankyo5.dat"), "2\r\nA*\r\n");
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].title, "エラー");
  EXPECT_NE(boxes_.shown()[0].text.find("[B"), std::string::npos);
}

class BrowserMasks : public BrowserTest {
 protected:
  void Add(PatternEditor& editor, const char* text) { AddPattern(editor, text); }
  std::string File(const char* name) const { return ReadBytes(data_ / name); }
  static QStringList Names(frDataBase* w) { return Column(w->ListView1, 0); }
};

TEST_F(BrowserMasks, OnlyTheseFilesWhenTheEditorCloses) {
  WriteBytes(data_ / "kankyo.dat", "");
  frDataBase* w = Open();
  ASSERT_EQ(Names(w).size(), 2);
  AnswerModal<frmMask>([this](frmMask* m) {
    EXPECT_EQ(m->windowTitle(), "マスク");
    EXPECT_EQ(m->Option2->text(), "これらのファイルだけ表示する");
    Add(*m, "*.txt");
    m->Option2->setChecked(true);
    m->close();
  });
  w->MaskCommand();
  EXPECT_EQ(Names(w), QStringList{"README.TXT"});  // the case of the name does not count
  EXPECT_EQ(w->windowTitle(), "ファイル名表示：マスク表示：DOSツール");
  EXPECT_EQ(File("kankyo.dat"), "2\r\n*.txt\r\n");

  // Mode 2 without patterns shows every file and still names the mode.
  WriteBytes(data_ / "kankyo.dat", "2\r\n");
  w = Open();
  EXPECT_EQ(Names(w).size(), 2);
  EXPECT_EQ(w->windowTitle(), "ファイル名表示：マスク表示：DOSツール");
}

TEST_F(BrowserMasks, APatternTheMatchCannotUseIsNamedAndNothingIsListed) {
  WriteBytes(data_ / "kankyo.dat", "3\r\n*.LZH\r\n[B\r\n");
  frDataBase* w = Open();
  EXPECT_EQ(w->ListView1->topLevelItemCount(), 0);
  ASSERT_FALSE(boxes_.shown().empty());
  const std::string text = boxes_.shown().back().text;
  EXPECT_EQ(text.substr(0, text.find('\r')), "データが表示できません");
  EXPECT_NE(text.find("[B"), std::string::npos);
}

}  // namespace
}  // namespace vu::catalog_ui_test
