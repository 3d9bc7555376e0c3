// frmUnpack: OK extracts every LZH entry of the snapshot into the
// highlighted directory and skips the rest.
#include <QPushButton>

#include "archive/archiver.h"
#include "archive/pack_unpack.h"
#include "archive/ui/frmUnpack.h"
#include "platform/ui/dir_list_box.h"
#include "tests/fileops/ui/window_fixture.h"

namespace vu {
namespace {

using namespace vu::fileops::testing;

class UnpackTest : public testing::WindowTest {};

TEST_F(UnpackTest, ExtractsTheLzhEntriesIntoTheHighlightedDirectory) {
  // The archive is made by the real archiver, and its mixed-case extension must still be
  // recognized as LZH.
  ASSERT_EQ(PackEntries(work_, "Arc.Lzh", {"a.txt"}, RunArchiver), (std::vector<int>{0}));
  sfs::create_directories(work_ + "/out dir");
  // The archive stands between a plain file and a directory, so skipping is tested on both sides
  // of it.
  Shared().SelectedNames = {"b.txt", "Arc.Lzh", " <sub>"};
  frmUnpack w;
  w.Load('D', work_);
  w.show();
  EXPECT_EQ(w.windowTitle().toStdString(), "解凍先ディレクトリを選択");
  EXPECT_EQ(w.focusWidget(), w.Dir1);
  // Enter in the list accepts whatever is highlighted, so the target must be highlighted first.
  ASSERT_TRUE(Highlight(w.Dir1, work_ + "/out dir"));
  QTest::keyClick(w.Dir1, Qt::Key_Return);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(Slurp(work_ + "/out dir/a.txt"), "alpha");
  EXPECT_FALSE(sfs::exists(work_ + "/out dir/b.txt"));
  EXPECT_TRUE(boxes_.shown().empty());
}

}  // namespace
}  // namespace vu
