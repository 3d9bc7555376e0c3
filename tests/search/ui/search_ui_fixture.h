// A catalog of the search fixtures in the data directory, the working
// directory there, and the selection the catalog window hands a search.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include "catalog/ui/catalog_window.h"
#include "cli/command.h"
#include "search/ui/result_window.h"
#include "tests/catalog/ui/catalog_ui_fixture.h"
#include "tests/cli/zumora_run.h"
#include "tests/qt_wait.h"
#include "tests/search/search_fixture.h"

namespace vu::search_ui_test {

using namespace search::fixture;

class SearchWindowTest : public catalog_ui_test::CatalogWindowTest {
 protected:
  void SetUp() override {
    CatalogWindowTest::SetUp();
    ASSERT_EQ(chdir(data_.c_str()), 0);
  }
  // Writes `disks` and selects them all, in the order given.
  void Select(const std::vector<FixtureDisk>& disks, int mode) {
    WriteCatalog(data_, disks);
    auto& s = Shared();
    s.SearchMode = mode;
    s.SelectedDisks.clear();
    s.SelectedFileCounts.clear();
    for (const auto& d : disks) {
      s.SelectedDisks.push_back(d.name);
      s.SelectedFileCounts.push_back(static_cast<int>(d.files.size()));
    }
    s.SelectedDiskCount = static_cast<int>(disks.size());
  }
  // `count` disks D00, D01, ... of `files` records each, names F0..F<files-1>
  // with every third record in a subdirectory.
  static std::vector<FixtureDisk> ManyDisks(int count, int files) {
    std::vector<FixtureDisk> disks;
    for (int d = 0; d < count; ++d) {
      FixtureDisk disk{"D" + std::string(d < 10 ? "0" : "") + std::to_string(d), {{"SUB", 0}}, {}};
      for (int i = 0; i < files; ++i) {
        if (i % 3 != 2) disk.files.push_back({"F" + std::to_string((i * 7 + d) % files) + ".TXT", 0, ""});
      }
      for (int i = 0; i < files; ++i) {
        if (i % 3 == 2) disk.files.push_back({"F" + std::to_string(i) + ".TXT", 1, "t"});
      }
      disks.push_back(disk);
    }
    return disks;
  }
  // What zumora prints, one row a line, for the same catalog.
  std::vector<std::string> ZumoraRows(std::vector<std::string> args) {
    cli::Result r = cli::Zumora(data_.string(), std::move(args));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) out.push_back(r.out.substr(at, end - at));
    return out;
  }
  static std::vector<std::string> WindowRows(const SearchResultWindow* w) {
    std::vector<std::string> out;
    for (const auto& r : w->model()->RowsCopy()) out.push_back(r.name + "\t" + r.disk + "\t" + r.directory + "\t" + r.title);
    return out;
  }
  static bool WaitFinished(const SearchResultWindow* w) {
    return vu::testing::WaitUntil([w] { return w->finished(); }, 20000);
  }
};

}  // namespace vu::search_ui_test
