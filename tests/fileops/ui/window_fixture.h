// What the file command window tests share: a disk bound to drive D: in a
// settings file of their own, recorded message boxes, and a way to answer a
// modal dialog that a key or a click opens.
#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/drives/drives.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/dir_list_box.h"
#include "platform/ui/message_box.h"
#include "state/shared_state.h"
#include "tests/fileops/tree_fixture.h"
#include "tests/platform/temp_settings.h"
#include "tests/qt_wait.h"

namespace vu::testing {

using fileops::testing::Put;
using fileops::testing::Slurp;
namespace sfs = std::filesystem;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetShared();
    disk_ = temp_.dir() + "/disk";
    // disk/ (D:)   work/ a.txt, b.txt, sub/, sub/inner.txt   other/
    Put(disk_ + "/work/a.txt", "alpha");
    Put(disk_ + "/work/b.txt", "beta");
    Put(disk_ + "/work/sub/inner.txt", "inner");
    sfs::create_directories(disk_ + "/other");
    WriteSetting("Drives", "D", disk_);
    drives::DriveTable::Reload();
    work_ = disk_ + "/work";
    Shared().SourceDir = work_ + "/";
    Shared().ListedDir = work_;
  }

  // Runs `answer` on the next modal dialog once `open` has opened it.
  static void AnswerModal(std::function<void(QWidget*)> answer, const std::function<void()>& open) {
    auto answered = std::make_shared<bool>(false);
    auto tries = std::make_shared<int>(300);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [answer, answered, tries, weak = std::weak_ptr<std::function<void()>>(poll)] {
      if (QWidget* m = QApplication::activeModalWidget()) {
        *answered = true;
        answer(m);
      } else if (--*tries > 0) {
        if (auto p = weak.lock()) QTimer::singleShot(10, *p);
      }
    };
    QTimer::singleShot(10, *poll);
    open();
    EXPECT_TRUE(*answered);
    *tries = 0;
  }

  // Moves the highlight of a directory box onto the row of `path`; false
  // when no row has it.
  static bool Highlight(ui::DirListBox* dir, const std::string& path) {
    for (int i = 0; i < dir->count(); ++i) {
      dir->setCurrentRow(i);
      if (dir->highlightedPath() == path) return true;
    }
    return false;
  }

  TempSettings temp_;
  ui::MsgRecorder boxes_;
  std::string disk_, work_;
};

}  // namespace vu::testing
