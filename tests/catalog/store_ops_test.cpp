// A file written from pieces, some of them runs of the file it replaces:
// those are copied from that file, and the result is the pieces in order
// whichever way each one went.
#include "catalog/store_ops.h"
#include "tests/catalog/catalog_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vu::catalog {
namespace {

TEST(StoreOps, WritesPiecesOfTheOldFileAndOfMemoryInOrder) {
  fixture::TempDir tmp;
  const std::string old_path = (tmp.path() / "old").string(), new_path = (tmp.path() / "new").string();
  std::string old;
  for (int i = 0; i < 200000; ++i) old += static_cast<char>('a' + i % 23);
  const std::string_view whole(old);
  const std::string fresh = "fresh bytes";
  const std::vector<std::string_view> pieces = {whole.substr(0, 70000), fresh, whole.substr(70005, 5), {},
                                                whole.substr(100000)};
  const std::string want = old.substr(0, 70000) + fresh + old.substr(70005, 5) + old.substr(100000);

  const struct {
    const char* what;
    std::string on_disk;  // the old file as the writer finds it; "" for none
    std::string expected;
  } cases[] = {
      {"the old file as mapped", old, want},
      // The runs come from the file itself, so a file changed under the
      // same size shows in them; the pieces from memory stay.
      {"the old file changed in place", std::string(old.size(), 'z'),
       std::string(70000, 'z') + fresh + "zzzzz" + std::string(100000, 'z')},
      {"the old file of another size: all from memory", old + "x", want},
      {"no old file: all from memory", "", want},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(old_path);
    if (!c.on_disk.empty()) fixture::WriteBytes(old_path, c.on_disk);
    ASSERT_EQ(ops::WriteFile(new_path, pieces, old_path, whole), 0);
    EXPECT_EQ(fixture::ReadBytes(new_path), c.expected);
  }
}

}  // namespace
}  // namespace vu::catalog
