// frmExcute: the offered line starts the file itself, an edited line is
// split into words, an empty line starts nothing, a failure says so.
#include "launch/ui/frmExcute.h"

#include <QLineEdit>
#include <QPushButton>

#include "tests/launch/ui/launch_window_fixture.h"

namespace vu {
namespace {

using fileops::testing::Put;
using testing::PutExecutable;
namespace sfs = std::filesystem;

class ExcuteTest : public testing::LaunchWindowTest {
 protected:
  // Opens the dialog for `file`, lets `edit` change the line, presses Enter.
  void Run(const std::string& file, const std::function<void(QLineEdit*)>& edit) {
    Shared().TargetFile = work_ + "/" + file;
    frmExcute w;
    w.show();
    EXPECT_EQ(w.Text1->text(), QString::fromUtf8(Shared().TargetFile));  // shown, bytes kept apart
    edit(w.Text1);
    QTest::keyClick(w.Text1, Qt::Key_Return);
    EXPECT_FALSE(w.isVisible());
  }
};

TEST_F(ExcuteTest, TheLineAsOfferedStartsTheFileWhateverItsName) {
  const std::string name = "my prog; touch MARK \"x\" \xff";
  PutExecutable(work_ + "/" + name, testing::kRecorderScript);
  Run(name, [](QLineEdit*) {});
  auto r = rec_->Wait();
  EXPECT_EQ(r.name, work_ + "/" + name);
  EXPECT_TRUE(r.args.empty());
  EXPECT_EQ(r.cwd, work_);
  EXPECT_FALSE(sfs::exists(work_ + "/MARK"));
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(ExcuteTest, AnEditedLineIsSplitIntoWords) {
  Run("a.txt", [](QLineEdit* t) { t->setText("recorder 'a b' \"c d\" $(e)"); });
  EXPECT_EQ(rec_->Wait().args, (std::vector<std::string>{"'a", "b'", "c d", "$(e)"}));
}

TEST_F(ExcuteTest, AnEmptyLineStartsNothingAndAFailureSaysSo) {
  Run("a.txt", [](QLineEdit* t) { t->clear(); });
  Run("a.txt", [](QLineEdit* t) { t->setText("   "); });
  EXPECT_TRUE(boxes_.shown().empty());
  Run("a.txt", [](QLineEdit*) {});  // a text file is no program
  Run("a.txt", [](QLineEdit* t) { t->setText("no-such-program x"); });
  ASSERT_EQ(boxes_.shown().size(), 2u);
  for (const auto& b : boxes_.shown()) {
    EXPECT_EQ(b.text, "実行できません");
    EXPECT_EQ(b.title, "注意");
    EXPECT_EQ(b.icon, ui::MsgIcon::Critical);
  }
  EXPECT_FALSE(rec_->Wait(200).ran);
}

}  // namespace
}  // namespace vu
