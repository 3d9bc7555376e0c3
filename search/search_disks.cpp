#include "search/search_disks.h"

#include <algorithm>
#include <set>

#include "catalog/disk_list.h"
#include "catalog/wide_disk.h"

namespace vu::search {

catalog::Status ChooseDisks(const catalog::CatalogStore& store, const std::vector<std::string>& names,
                            std::vector<SearchDisk>& out) {
  out.clear();
  std::vector<catalog::DiskEntry> entries;
  if (catalog::Status s = store.ReadDiskEntries(entries); !s) return s;
  const std::set<std::string> wanted(names.begin(), names.end());
  for (const auto& name : names) {
    const bool known = std::any_of(entries.begin(), entries.end(), [&](const catalog::DiskEntry& e) { return e.Name == name; });
    if (!known) {
      return catalog::Status::Fail(catalog::StoreError::NotFound, "ディスク \"" + name + "\" はカタログにありません");
    }
  }
  catalog::SortForChoice(entries);
  std::set<std::string> taken;
  for (const auto& e : entries) {
    if (!wanted.empty() && !wanted.count(e.Name)) continue;
    if (!taken.insert(e.Name).second) continue;  // a name the index holds twice: its first entry
    // A wide disk is read whole; one whose size cannot be read keeps the
    // index's count and shows its fault when the search opens it.
    catalog::DiskEntry whole = e;
    (void)catalog::ApplyDiskTotals(store, whole);
    out.push_back({e.Name, whole.FileCount});
  }
  return catalog::Status::Ok();
}

}  // namespace vu::search
