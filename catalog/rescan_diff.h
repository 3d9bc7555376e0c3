// What a rescan changes: the old disk against the new scan, the titles the
// new records take, and the lines that show the difference.
//
// A record is known by its folder path and name, compared in the form the
// old disk holds them: whole when it is wide; otherwise the new names as
// the record files would keep them (cut at 150 bytes, "?" for what code
// page 932 lacks). Titles carry over between records of one key only when
// every old record of that key has the same title (then each new one takes
// it); otherwise none does, and each titled old record is lost. A renamed
// or moved file is a removal and an addition: nothing is guessed from its
// size or date.
#pragma once

#include "catalog/status.h"
#include "catalog/wide_file.h"

#include <string>
#include <vector>

namespace vu::catalog {

struct RescanChange {
  enum class Kind {
    Added,
    Removed,
    Changed,  // size or date as stored
    Lost,     // gone with its title
  };
  Kind kind = Kind::Added;
  bool folder = false;
  std::string path;  // "\DOS\README.TXT"; a folder ends in "\"
};

struct RescanDiff {
  std::vector<RescanChange> changes;  // in catalog-path order
  int added = 0;    // files and folders
  int removed = 0;  // files and folders, lost titles among them
  int changed = 0;
  int carried = 0;  // new records that take a title
  int lost = 0;     // titled old records that are gone

  bool empty() const { return changes.empty(); }
};

// "追加 N、削除 N、変更 N、タイトル引き継ぎ N、失われるタイトル N".
std::string RescanSummary(const RescanDiff& d);
// "+", "-", "~", then a blank and the path; a lost title is "!", or "=" when
// its record is kept (`keep_lost`).
std::string RescanLine(const RescanChange& c, bool keep_lost);

struct RescanComparison {
  RescanDiff diff;
  WideDisk carried;               // the new disk with the titles it takes
  std::vector<int> lost_records;  // the old disk's record numbers whose titles are lost
};

// `old_wide`: the old disk has wide.dat, so names are compared whole.
RescanComparison CompareDisks(const WideDisk& old_disk, bool old_wide, WideDisk new_disk);

// The carried disk with every lost record kept, at the end of its folder,
// its folders added where the new disk lacks them.
WideDisk KeepLostRecords(const RescanComparison& c, const WideDisk& old_disk, bool old_wide);

}  // namespace vu::catalog
