// What the launch window tests share: the file command window fixture
// (drive D:, work/ with a.txt and b.txt, recorded message boxes), the
// fixed associations loaded, and a recording program first in PATH.
#pragma once

#include "launch/assoc_table.h"
#include "platform/process/start_program.h"
#include "tests/fileops/ui/window_fixture.h"
#include "tests/launch/recorder.h"

namespace vu::testing {

class LaunchWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    rec_ = std::make_unique<Recorder>(temp_.dir());
    WriteFixedAssociations();
    LoadAssocTable();
  }
  void TearDown() override {
    for (int i = 0; i < 200 && process::ReapStartedPrograms() > 0; ++i) QTest::qWait(10);
  }
  // Stores an association as the editor would and loads the table.
  static void Associate(const std::string& ext, std::vector<std::string> commands, const std::string& comment = "") {
    WriteAssociationKeys(ext, comment, commands);
    LoadAssocTable();
  }
  static std::string Section() {
    std::string out;
    for (const auto& [k, v] : ReadSectionEntries(kAssocSection).value_or(settings::Entries{}))
      out += k + "=" + v + "\n";
    return out;
  }

  std::unique_ptr<Recorder> rec_;
};

}  // namespace vu::testing
