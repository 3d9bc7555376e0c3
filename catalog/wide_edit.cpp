#include "catalog/wide_edit.h"

#include "catalog/catalog_changes.h"
#include "catalog/disk_layout.h"
#include "catalog/journal.h"
#include "catalog/le_bytes.h"
#include "catalog/wide_file.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace vu::catalog {
namespace {

using le::Get32;
using le::Get64;
using le::Put32;
using le::Put64;

// Where the parts of a checked wide.dat lie (the view has checked them).
struct Layout {
  std::uint32_t dirs = 0, files = 0;
  std::uint64_t text = 0;
  const char* dirs_at = nullptr;
  const char* files_at = nullptr;
  const char* text_at = nullptr;

  explicit Layout(std::string_view bytes)
      : dirs(Get32(bytes.data() + 16)), files(Get32(bytes.data() + 20)), text(Get64(bytes.data() + 40)) {
    dirs_at = bytes.data() + kWideHeaderSize;
    files_at = dirs_at + std::size_t{dirs} * kWideDirSize;
    text_at = files_at + std::size_t{files} * kWideFileSize;
  }
  const char* file(std::uint32_t n) const { return files_at + std::size_t{n - 1} * kWideFileSize; }
};

// True when every text lies where the encoder puts it: the folders' names,
// then each file's name and title, one after another with nothing between.
bool Packed(const Layout& l) {
  std::uint64_t t = 0;
  for (std::uint32_t n = 0; n < l.dirs; ++n) {
    const char* r = l.dirs_at + std::size_t{n} * kWideDirSize;
    if (Get32(r + 8) != t) return false;
    t += Get32(r + 12);
  }
  for (std::uint32_t i = 1; i <= l.files; ++i) {
    const char* r = l.file(i);
    if (Get32(r + 12) != t) return false;
    t += Get32(r + 16);
    if (Get32(r + 20) != t) return false;
    t += Get32(r + 24);
  }
  return t == l.text;
}

// Copies `count` file records from `from` to `to`, their texts moved by
// `delta` bytes.
void CopyShifted(const char* from, char* to, std::size_t count, std::int64_t delta) {
  std::memcpy(to, from, count * kWideFileSize);
  if (delta == 0) return;
  for (std::size_t i = 0; i < count; ++i) {
    char* r = to + i * kWideFileSize;
    Put32(r + 12, static_cast<std::uint32_t>(Get32(r + 12) + delta));
    Put32(r + 20, static_cast<std::uint32_t>(Get32(r + 20) + delta));
  }
}

// The header's legacy stamp and sums, the text area given by `text`.
void Seal(std::string& table, const LegacyStamp& stamp, std::initializer_list<std::string_view> text) {
  Put32(table.data() + 52, stamp.dirs);
  Put32(table.data() + 56, stamp.files);
  Put32(table.data() + 60, stamp.dir_crc);
  Put32(table.data() + 64, stamp.file_crc);
  std::uint32_t body = Crc32(std::string_view(table).substr(kWideHeaderSize));
  for (std::string_view piece : text) body = Crc32(piece, body);
  Put32(table.data() + 48, body);
  Put32(table.data() + 68, Crc32(std::string_view(table).substr(0, 68)));
}

// A title changes no count, so the legacy view keeps its folders and
// records: at most record j of file.dat changes, and a file that stays as
// it is is not written again.
Status CommitTitle(const CatalogStore& store, DiskForEdit& d, std::uint32_t j, const std::string& title,
                   std::string& table, std::string_view before, std::string_view inserted, std::string_view after) {
  LegacyStamp stamp = d.wide->view.legacy();
  const std::string_view file_dat = d.files.bytes();
  const std::size_t view_bytes = std::size_t{stamp.files} * kFileRecordSize;
  std::vector<NewDiskFile> files;
  char rec[kFileRecordSize];
  if (j <= stamp.files) {
    FileRecord r = d.wide->view.File(static_cast<int>(j));
    r.Title = title;
    if (Status s = EncodeLegacyFileRecord(r, rec); !s) return s;
  }
  const std::size_t at = std::size_t{j - 1} * kFileRecordSize;
  const bool same = file_dat.size() == view_bytes &&
                    (j > stamp.files || file_dat.substr(at, kFileRecordSize) == std::string_view(rec, sizeof rec));
  if (!same) {
    std::vector<std::string_view> pieces;
    if (j <= stamp.files) {
      pieces = {file_dat.substr(0, at), std::string_view(rec, sizeof rec),
                file_dat.substr(at + kFileRecordSize, view_bytes - at - kFileRecordSize)};
    } else {
      pieces = {file_dat.substr(0, view_bytes)};
    }
    stamp.file_crc = 0;
    for (std::string_view piece : pieces) stamp.file_crc = Crc32(piece, stamp.file_crc);
    files.push_back({kFileRecordsFile, std::move(pieces), file_dat});
  }
  Seal(table, stamp, {before, inserted, after});
  files.push_back({kWideFile, {table, before, inserted, after}, d.wide->bytes.bytes()});
  d.entry.TotalBytes = std::clamp<std::int64_t>(d.wide->view.total_bytes(), 0, INT32_MAX);
  d.entry.FreeBytes = std::clamp<std::int64_t>(d.wide->view.free_bytes(), 0, INT32_MAX);
  return ReplaceDiskFilesLocked(store, d.entry, files);
}

}  // namespace

Status CommitWideEdit(const CatalogStore& store, DiskForEdit& d, const WideRecordEdit& edit, bool& done) {
  using Kind = WideRecordEdit::Kind;
  done = false;
  const std::string_view bytes = d.wide->bytes.bytes();
  const Layout l(bytes);
  if (!Packed(l)) return Status::Ok();
  const auto j = static_cast<std::uint32_t>(edit.record);

  // The run of the text area that goes, and what takes its place.
  std::uint64_t cut = 0, removed = 0;
  std::int64_t freed = 0;
  int moved = 0;  // records gained: +1 put in, -1 removed
  switch (edit.kind) {
    case Kind::Title:
      cut = Get32(l.file(j) + 20);
      removed = Get32(l.file(j) + 24);
      break;
    case Kind::Remove:
      cut = Get32(l.file(j) + 12);
      removed = Get32(l.file(j) + 16) + std::uint64_t{Get32(l.file(j) + 24)};
      freed = static_cast<std::int64_t>(Get64(l.file(j)));
      moved = -1;
      break;
    case Kind::Insert:
      cut = j <= l.files ? Get32(l.file(j) + 12) : l.text;
      moved = +1;
      break;
  }
  const std::string_view inserted = edit.kind == Kind::Remove ? std::string_view() : std::string_view(edit.text);
  const std::int64_t delta = static_cast<std::int64_t>(inserted.size()) - static_cast<std::int64_t>(removed);
  const std::uint64_t text = l.text + delta;
  if (text > 0xFFFFFFFFu) return Status::Ok();  // the whole disk's encoder says why

  // The header, the folders and the file records, copied and changed.
  const std::uint32_t files = l.files + moved;
  std::string table(kWideHeaderSize + std::size_t{l.dirs} * kWideDirSize + std::size_t{files} * kWideFileSize, '\0');
  std::memcpy(table.data(), bytes.data(), kWideHeaderSize + std::size_t{l.dirs} * kWideDirSize);
  char* dirs_out = table.data() + kWideHeaderSize;
  for (std::uint32_t n = static_cast<std::uint32_t>(edit.dir_no); moved != 0 && n < l.dirs; ++n) {
    char* r = dirs_out + std::size_t{n} * kWideDirSize;
    Put32(r + 4, Get32(r + 4) + moved);
  }
  char* out = dirs_out + std::size_t{l.dirs} * kWideDirSize;
  std::memcpy(out, l.files_at, std::size_t{j - 1} * kWideFileSize);
  out += std::size_t{j - 1} * kWideFileSize;
  std::uint32_t rest = j;  // the first old record after the edited one
  if (edit.kind == Kind::Title) {
    std::memcpy(out, l.file(j), kWideFileSize);
    Put32(out + 24, static_cast<std::uint32_t>(inserted.size()));
    out += kWideFileSize;
    rest = j + 1;
  } else if (edit.kind == Kind::Remove) {
    rest = j + 1;
  } else {
    // As the encoder writes a record with no size, no title and no date.
    Put32(out + 8, static_cast<std::uint32_t>(edit.dir_no));
    Put32(out + 12, static_cast<std::uint32_t>(cut));
    Put32(out + 16, static_cast<std::uint32_t>(inserted.size()));
    Put32(out + 20, static_cast<std::uint32_t>(cut + inserted.size()));
    std::memset(out + 28, ' ', kDateField);
    out += kWideFileSize;
  }
  if (rest <= l.files) CopyShifted(l.file(rest), out, l.files - rest + 1, delta);
  Put32(table.data() + 20, files);
  Put64(table.data() + 40, text);
  const std::string_view before(l.text_at, cut), after(l.text_at + cut + removed, l.text - cut - removed);

  if (edit.kind == Kind::Title) {
    if (Status s = CommitTitle(store, d, j, edit.text, table, before, inserted, after); !s) return s;
    done = true;
    return Status::Ok();
  }

  // The legacy view, recomputed from the part of the edited disk it holds.
  WideDisk head = d.wide->view.Head(kMaxLegacyDirs + 1, kMaxRecordNumber + 1);
  const std::size_t at = j - 1;
  switch (edit.kind) {
    case Kind::Title:
      if (at < head.files.size()) head.files[at].Title = edit.text;
      break;
    case Kind::Remove:
      if (at < head.files.size()) head.files.erase(head.files.begin() + static_cast<std::ptrdiff_t>(at));
      break;
    case Kind::Insert:
      if (at <= head.files.size()) {
        head.files.insert(head.files.begin() + static_cast<std::ptrdiff_t>(at),
                          MakeFileRecord(edit.text, "", edit.dir_no, 0));
      }
      break;
  }
  for (std::size_t n = static_cast<std::size_t>(edit.dir_no); n < head.dirs.size(); ++n) head.dirs[n].LastFile += moved;
  std::int64_t free = d.wide->view.free_bytes();
  free = std::max<std::int64_t>(0, freed) > INT64_MAX - free ? INT64_MAX : free + std::max<std::int64_t>(0, freed);
  head.FreeBytes = free;
  DiskFiles view;
  if (Status s = BuildLegacyView(head, view); !s) return s;
  const LegacyStamp stamp = StampOf(view.file_dat, view.dir_dat, view.DirCount + 1, view.FileCount);

  Put64(table.data() + 32, static_cast<std::uint64_t>(free));
  Seal(table, stamp, {before, inserted, after});

  d.entry.DirCount = view.DirCount;
  d.entry.FileCount = view.FileCount;
  d.entry.TotalBytes = view.TotalBytes;
  d.entry.FreeBytes = view.FreeBytes;
  if (Status s = ReplaceDiskFilesLocked(store, d.entry,
                                        {{kFileRecordsFile, {view.file_dat}},
                                         {kDirRecordsFile, {view.dir_dat}},
                                         {kWideFile, {table, before, inserted, after}, bytes}});
      !s) {
    return s;
  }
  done = true;
  return Status::Ok();
}

}  // namespace vu::catalog
