// A data directory with the sample catalog, a settings file of its own, a
// clean shared state and the program's window handlers, for the catalog's
// window tests.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/window_handlers.h"
#include "catalog/ui/catalog_window.h"
#include "catalog/ui/Main.h"
#include "platform/drives/drives.h"
#include "platform/ui/message_box.h"
#include "state/shared_state.h"
#include "tests/catalog/catalog_fixture.h"
#include "tests/platform/temp_settings.h"

namespace vu::catalog_ui_test {

namespace sfs = std::filesystem;

// Answers the next modal dialog of type T from the event loop.
template <class T, class F>
void AnswerNextModal(F f) {
  QTimer::singleShot(0, [f] {
    auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    f(d);
  });
}

class CatalogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetShared();
    InstallWindowHandlers();
    data_ = tmp_.path() / "data";
    sfs::create_directories(data_);
    Shared().DataDir = data_.string();
  }
  void TearDown() override {
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->parentWidget() && w->objectName() != "frmMenus") windows << w;
    }
    for (auto& w : windows) delete w.data();
    if (chdir(tmp_.str().c_str()) != 0) {
    }
  }

  template <class T, class F>
  void AnswerModal(F f) {
    AnswerNextModal<T>(f);
  }

  std::string Index() const { return catalog::fixture::ReadBytes(data_ / "filebase.dat"); }

  catalog::fixture::TempDir tmp_;
  sfs::path data_;
  vu::testing::TempSettings settings_;
  ui::MsgRecorder boxes_;
};

}  // namespace vu::catalog_ui_test
