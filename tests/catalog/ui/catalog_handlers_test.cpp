// The catalog window reaches the windows above it (browser, searches, the
// duplicate search's options) only through the handlers the program
// installs: each road calls its own handler once, and the program's
// handlers open the window the road names.
#include "catalog/ui/catalog_handlers.h"

#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>

#include "tests/catalog/ui/catalog_ui_fixture.h"
#include "tests/qt_wait.h"

namespace vu::catalog_ui_test {
namespace {

using namespace catalog::fixture;

// Takes one table of user actions twice: first with recording handlers, to see which handler an
// action calls, then with the program's handlers, to see which window class appears. Each row
// pairs an action on the catalog window with the handler and class it should lead to, so a new row
// is covered by both tests. The rows find the sample disk by name, which is why it is written
// before the window opens. Handlers and shared state outlive a window, so both loops set them anew
// for each row.
struct Road {
  const char* name;
  const char* handler;  // the handler it calls
  const char* window;   // the class the program's handler opens
  std::function<void(Main*)> take;
};

void Trigger(QWidget* w, const char* name) {
  QAction* a = w->findChild<QAction*>(name);
  ASSERT_NE(a, nullptr) << name;
  a->trigger();
}

// Selection mode `action`, the sample disk chosen, "実行".
std::function<void(Main*)> ChooseSampleBy(const char* action) {
  // Only the pointer is captured, so `action` must outlive the returned function; the literals
  // used in kRoads do.
  return [action](Main* m) {
    Trigger(m, action);
    QList<QListWidgetItem*> items = m->List2->findItems(QString::fromUtf8(kDiskNameUtf8), Qt::MatchExactly);
    // A failed ASSERT leaves only this lambda; the calling test goes on to its own checks.
    ASSERT_EQ(items.size(), 1);
    items.front()->setSelected(true);
    m->Command1->click();
  };
}

const Road kRoads[] = {
    {"double-click", "OpenDiskBrowser", "vu::frDataBase",
     [](Main* m) {
       QTreeWidget* list = m->ListView1;
       QRect r = list->visualItemRect(list->topLevelItem(m->RowOf(kDiskNameUtf8)));
       QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
       QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
     }},
    {"同名検索", "OpenDuplicateSearch", "vu::frmDoumei", ChooseSampleBy("ffKensaku")},
    {"ファイル名から", "OpenSearchDialog", "vu::frmKensaku", ChooseSampleBy("ffFromFileName")},
    {"タイトル名から", "OpenSearchDialog", "vu::frmKensaku", ChooseSampleBy("ffFromTitle")},
    {"オプション", "OpenDuplicateOptions", "vu::frmMask2", [](Main* m) { Trigger(m, "ffOption"); }},
};

class CatalogHandlersTest : public CatalogWindowTest {
 protected:
  void SetUp() override {
    CatalogWindowTest::SetUp();
    WriteSampleDisk(data_);
    ASSERT_EQ(chdir(data_.c_str()), 0);
  }
  Main* Open() {
    Main* m = ShowMain();
    QApplication::processEvents();
    return m;
  }
};

TEST_F(CatalogHandlersTest, EachRoadCallsItsOwnHandlerOnce) {
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    std::vector<std::string> calls;
    QWidget* options_parent = nullptr;
    CatalogHandlers h;
    h.OpenDiskBrowser = [&] { calls.push_back("OpenDiskBrowser"); };
    h.OpenDuplicateOptions = [&](QWidget* parent) {
      calls.push_back("OpenDuplicateOptions");
      options_parent = parent;
    };
    h.OpenSearchDialog = [&] { calls.push_back("OpenSearchDialog"); };
    h.OpenDuplicateSearch = [&] { calls.push_back("OpenDuplicateSearch"); };
    InstallCatalogHandlers(std::move(h));

    ResetShared();
    Shared().DataDir = data_.string();
    QPointer<Main> m = Open();
    road.take(m);
    // Comparing the whole list checks the count as well: a second call of the right handler would
    // give two entries and fail.
    EXPECT_EQ(calls, std::vector<std::string>{road.handler});
    if (std::string(road.handler) == "OpenDuplicateOptions") {
      EXPECT_EQ(options_parent, m.data());  // modal over the catalog window, which stays
      EXPECT_FALSE(m.isNull());
    } else {
      // The window may be deleted later from the event loop, so the QPointer turning null is
      // waited for.
      ASSERT_TRUE(vu::testing::WaitUntil([&] { return m.isNull(); }));  // it made way
    }
    delete m.data();
    // The handlers hold references to this iteration's locals and must be gone before those are.
    InstallCatalogHandlers({});
  }
}

TEST_F(CatalogHandlersTest, TheProgramsHandlersOpenTheNamedWindows) {
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    InstallWindowHandlers();
    ResetShared();
    Shared().DataDir = data_.string();
    QPointer<Main> m = Open();
    const bool modal_road = std::string(road.handler) == "OpenDuplicateOptions";
    std::string modal;
    if (modal_road) {
      // Queued before the road is taken, since `modal` is compared as soon as take returns.
      // QWidget matches whatever modal window is active, so a wrong one shows up in the class name
      // comparison.
      AnswerModal<QWidget>([&modal](QWidget* d) {
        modal = d->metaObject()->className();
        d->close();
      });
    }
    road.take(m);
    if (modal_road) {
      EXPECT_EQ(modal, road.window);
    } else {
      QPointer<QWidget> opened;
      ASSERT_TRUE(vu::testing::WaitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          if (w->isVisible() && road.window == std::string(w->metaObject()->className())) opened = w;
        }
        return !opened.isNull();
      }));
      // Two roads open vu::frmKensaku; a window left from the first would satisfy the second one's
      // wait at once.
      delete opened.data();
    }
    delete m.data();
  }
}

}  // namespace
}  // namespace vu::catalog_ui_test
