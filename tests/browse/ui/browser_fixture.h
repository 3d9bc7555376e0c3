// The sample catalog in the data directory, the working directory there and
// the shared state the catalog window sets, for tests of the disk browser
// and the dialogs it opens.
#pragma once

#include <QTreeWidget>

#include "browse/ui/frDataBase.h"
#include "tests/catalog/ui/catalog_ui_fixture.h"

namespace vu::catalog_ui_test {

class BrowserTest : public CatalogWindowTest {
 protected:
  void SetUp() override {
    CatalogWindowTest::SetUp();
    catalog::fixture::WriteSampleDisk(data_);
    ASSERT_EQ(chdir(data_.c_str()), 0);
    Shared().CurrentDisk = catalog::fixture::kDiskNameUtf8;
    Shared().DirCount = 3;
    Shared().FileCount = 4;
  }
  // A browser on the sample disk, loaded and shown.
  frDataBase* Open() {
    auto* w = new frDataBase;
    w->Load();
    w->show();
    QApplication::processEvents();
    return w;
  }
  static QStringList Column(QTreeWidget* list, int col) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(col);
    return out;
  }
};

}  // namespace vu::catalog_ui_test
