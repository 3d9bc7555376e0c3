// The program around the file manager window: the tray icon that outlives
// it, the close box, and the road to the catalog and back.
#include "app/vu_app.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "filemanager/ui/entry_list.h"
#include "launch/assoc_table.h"
#include "platform/drives/drives.h"
#include "state/shared_state.h"
#include "tests/platform/temp_settings.h"

namespace vu {
namespace {

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetShared();
    char buf[4096];
    old_cwd_ = getcwd(buf, sizeof buf);
    data_ = temp_.dir() + "/data";
    std::filesystem::create_directories(data_ + "/sub");
    ASSERT_EQ(chdir(data_.c_str()), 0);
    drives::DriveTable::Reload();
  }
  void TearDown() override { (void)!chdir(old_cwd_.c_str()); }

  testing::TempSettings temp_;
  std::string data_, old_cwd_;
};

TEST_F(Program, StartAddsTrayOnceWritesFixedAssociationsAndListsTheDataDirectory) {
  VuApp app;
  app.ShowFileManager();
  ASSERT_NE(app.fileManager(), nullptr);
  EXPECT_TRUE(app.tray()->added());
  EXPECT_EQ(Shared().DataDir, data_);
  EXPECT_EQ(Shared().ListedDir, data_);
  EXPECT_EQ(AssocTable().rows[0][0], "EXE");
  EXPECT_EQ(app.tray()->tip().size(), 8);  // HH:MM:SS
}

TEST_F(Program, CatalogRoadUnloadsTheFileManagerAndBringsItBackInTheDataDirectory) {
  VuApp app;
  app.ShowFileManager();
  QPointer<frmNowFiles> first = app.fileManager();
  // Wander off into a subdirectory, then F1.
  first->List1->setCurrentRow(1);
  QTest::keyClick(first->List1, Qt::Key_Return);
  ASSERT_EQ(Shared().ListedDir, data_ + "/sub");
  QTest::keyClick(first->List1, Qt::Key_F1);
  // The catalog window "ズモラ" opens; its close box leads back.
  QWidget* catalog = nullptr;
  for (int i = 0; i < 100 && !catalog; ++i) {
    QTest::qWait(10);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == "Main" && w->isVisible()) catalog = w;
    }
  }
  ASSERT_NE(catalog, nullptr);
  EXPECT_EQ(app.fileManager(), nullptr);
  catalog->close();
  for (int i = 0; i < 100 && (first || !app.fileManager()); ++i) QTest::qWait(10);
  EXPECT_TRUE(first.isNull());  // the old window is gone
  ASSERT_NE(app.fileManager(), nullptr);
  EXPECT_EQ(Shared().ListedDir, data_);
  EXPECT_TRUE(app.tray()->added());  // the same icon, not added again
}

TEST_F(Program, CloseBoxAndQuitRemoveTheTrayIcon) {
  {
    VuApp app;
    app.ShowFileManager();
    app.fileManager()->close();
    EXPECT_FALSE(app.tray()->added());
  }
  ResetShared();
  VuApp app;
  app.ShowFileManager();
  QTest::keyClicks(app.fileManager()->List1, "q");
  EXPECT_FALSE(app.tray()->added());
}

}  // namespace
}  // namespace vu
