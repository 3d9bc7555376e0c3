// Which disks a search reads and in what order: the order of the catalog
// window's choice list, whatever order they were named in, so that a
// search from the window and one from zumora give the same rows.
#pragma once

#include <string>
#include <vector>

#include "catalog/catalog_store.h"
#include "catalog/status.h"
#include "search/search_types.h"

namespace vu::search {

// The disks of the index named in `names` (all of them when it is empty),
// each once, in the choice list's order (catalog::SortForChoice), with their FileCount. NotFound
// naming the first name the index does not hold; nothing is read then.
catalog::Status ChooseDisks(const catalog::CatalogStore& store, const std::vector<std::string>& names,
                            std::vector<SearchDisk>& out);

}  // namespace vu::search
