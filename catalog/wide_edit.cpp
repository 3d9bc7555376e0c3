#include "catalog/wide_edit.h"

#include "catalog/catalog_changes.h"
#include "catalog/disk_layout.h"
#include "catalog/journal.h"
#include "catalog/le_bytes.h"
#include "catalog/wide_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vu::catalog {
namespace {

using le::Get16;
using le::Get32;
using le::Get64;
using le::Put16;
using le::Put32;
using le::Put64;

constexpr std::size_t kTitleAt = 152;        // Title and TitleLen in a FileRecord
constexpr std::size_t kTitleFields = kTitleField + 2;
constexpr std::size_t kLastFileAt = 152;     // LastFile in a DirRecord

// Where the parts of a checked wide.dat lie (the view has checked them).
struct Layout {
  std::uint32_t dirs = 0, files = 0;
  std::size_t dirs_at = 0, files_at = 0, text_at = 0;  // offsets into the file
  std::uint64_t body = 0;                              // bytes after the header

  explicit Layout(std::string_view bytes)
      : dirs(Get32(bytes.data() + 16)), files(Get32(bytes.data() + 20)), body(bytes.size() - kWideHeaderSize) {
    dirs_at = kWideHeaderSize;
    files_at = dirs_at + std::size_t{dirs} * kWideDirSize;
    text_at = files_at + std::size_t{files} * kWideFileSize;
  }
  std::size_t file(std::uint32_t n) const { return files_at + std::size_t{n - 1} * kWideFileSize; }
};

// The header with its sums and the legacy stamp set; the version is this
// one's, since what it describes may now hold bytes no record points at.
void Seal(std::string& header, std::uint32_t body_crc, const LegacyStamp& stamp) {
  Put16(header.data() + 8, kWideVersion);
  Put32(header.data() + 48, body_crc);
  Put32(header.data() + 52, stamp.dirs);
  Put32(header.data() + 56, stamp.files);
  Put32(header.data() + 60, stamp.dir_crc);
  Put32(header.data() + 64, stamp.file_crc);
  Put32(header.data() + 68, Crc32(std::string_view(header).substr(0, 68)));
}

// A title in place: written into the free room of the text area, its
// record's two fields and the header patched, and the legacy record's
// title fields when the view holds it. The sums follow from the old ones
// and the bytes that change, so nothing else of the files is read.
Status CommitTitle(const CatalogStore& store, DiskForEdit& d, const WideRecordEdit& edit, bool& done) {
  const WideView& v = d.wide->view;
  const std::string_view bytes = d.wide->bytes.bytes();
  const Layout l(bytes);
  const std::string& title = edit.text;
  const std::uint64_t used = v.text_used();
  if (v.version() < 2 || title.size() > kMaxPatchBytes || v.text_bytes() - used < title.size()) return Status::Ok();
  const auto j = static_cast<std::uint32_t>(edit.record);

  std::vector<Journal::FilePatch> patches;
  auto patch = [&](const char* file, std::string_view old, std::size_t at, std::string now) {
    std::string was(old.substr(at, now.size()));
    patches.push_back({file, at, std::move(now), std::move(was)});
  };
  std::uint32_t body_crc = v.body_crc();
  const std::size_t text_at = l.text_at + used;
  if (!title.empty()) {
    body_crc = Crc32Changed(body_crc, l.body, text_at - kWideHeaderSize, bytes.substr(text_at, title.size()), title);
    patch(kWideFile, bytes, text_at, title);
  }
  std::string fields(8, '\0');
  Put32(fields.data(), static_cast<std::uint32_t>(used));
  Put32(fields.data() + 4, static_cast<std::uint32_t>(title.size()));
  const std::size_t fields_at = l.file(j) + 20;
  body_crc = Crc32Changed(body_crc, l.body, fields_at - kWideHeaderSize, bytes.substr(fields_at, 8), fields);
  patch(kWideFile, bytes, fields_at, fields);

  // The legacy view changes no count: at most record j's title fields.
  LegacyStamp stamp = v.legacy();
  if (j <= stamp.files) {
    FileRecord r = v.File(static_cast<int>(j));
    r.Title = title;
    char rec[kFileRecordSize];
    if (Status s = EncodeLegacyFileRecord(r, rec); !s) return s;
    const std::size_t at = std::size_t{j - 1} * kFileRecordSize + kTitleAt;
    const std::string_view file_dat = d.files.bytes();
    const std::string now(rec + kTitleAt, kTitleFields);
    if (file_dat.substr(at, kTitleFields) != now) {
      stamp.file_crc = Crc32Changed(stamp.file_crc, std::uint64_t{stamp.files} * kFileRecordSize, at,
                                    file_dat.substr(at, kTitleFields), now);
      patch(kFileRecordsFile, file_dat, at, now);
    }
  }
  std::string header(bytes.substr(0, kWideHeaderSize));
  Seal(header, body_crc, stamp);
  // wide.dat's runs come first, so its file is written before file.dat.
  patches.insert(patches.begin() + static_cast<std::ptrdiff_t>(title.empty() ? 1 : 2),
                 Journal::FilePatch{kWideFile, 0, header, std::string(bytes.substr(0, kWideHeaderSize))});
  if (Status s = PatchDiskFilesLocked(store, d.entry.Name, std::move(patches)); !s) return s;
  done = true;
  return Status::Ok();
}

// The legacy view after a record put in or taken out, made from the old
// record files' bytes when the view keeps its folders: record j goes or
// `inserted` takes its place, LastFile moves in folders dir_no..k. False
// in `done` when the view's folders change (the caller then builds it
// from the whole disk).
struct LegacyEdit {
  std::vector<std::string_view> file_pieces;
  std::string dir_dat;
  LegacyStamp stamp;
  int DirCount = 0, FileCount = 0;
  bool files_changed = false, dirs_changed = false;
};

bool EditLegacy(const DiskForEdit& d, const WideRecordEdit& edit, int moved, std::string_view inserted,
                LegacyEdit& out) {
  const WideView& v = d.wide->view;
  const LegacyExtent before = LegacyExtentOf(v.dir_count(), [&](int n) { return std::int64_t{v.LastFile(n)}; });
  const LegacyExtent after = LegacyExtentOf(v.dir_count(), [&](int n) {
    return std::int64_t{v.LastFile(n)} + (n >= edit.dir_no ? moved : 0);
  });
  if (before.root_cut || after.root_cut || before.k != after.k) return false;
  const std::string_view file_dat = d.files.bytes();
  const auto j = static_cast<std::size_t>(edit.record);
  const auto files = static_cast<std::size_t>(before.files);
  out.DirCount = before.k;
  out.FileCount = static_cast<int>(after.files);
  out.dir_dat = d.dirs;
  if (edit.dir_no <= before.k) {
    for (int n = edit.dir_no; n <= before.k; ++n) {
      char* p = out.dir_dat.data() + static_cast<std::size_t>(n) * kDirRecordSize + kLastFileAt;
      Put16(p, Get16(p) + static_cast<std::uint32_t>(moved));
    }
    out.dirs_changed = true;
    const std::size_t at = (j - 1) * kFileRecordSize, end = files * kFileRecordSize;
    if (moved < 0) {
      out.file_pieces = {file_dat.substr(0, at), file_dat.substr(at + kFileRecordSize, end - at - kFileRecordSize)};
    } else {
      out.file_pieces = {file_dat.substr(0, at), inserted, file_dat.substr(at, end - at)};
    }
    out.files_changed = true;
  } else {
    out.file_pieces = {file_dat.substr(0, files * kFileRecordSize)};
    out.files_changed = file_dat.size() != files * kFileRecordSize;  // stale records beyond the view go
  }
  out.stamp.dirs = static_cast<std::uint32_t>(before.k + 1);
  out.stamp.files = static_cast<std::uint32_t>(out.FileCount);
  out.stamp.dir_crc = Crc32(out.dir_dat);
  for (std::string_view piece : out.file_pieces) out.stamp.file_crc = Crc32(piece, out.stamp.file_crc);
  return true;
}

// A record taken out or put in: the record table is spliced, the texts
// stay where they are (a new name goes into the free room), and the new
// wide.dat is written from the old one's runs, copied inside the kernel.
Status CommitSplice(const CatalogStore& store, DiskForEdit& d, const WideRecordEdit& edit, bool& done) {
  using Kind = WideRecordEdit::Kind;
  const WideView& v = d.wide->view;
  const std::string_view bytes = d.wide->bytes.bytes();
  const Layout l(bytes);
  const bool insert = edit.kind == Kind::Insert;
  const std::string_view name = insert ? std::string_view(edit.text) : std::string_view();
  const std::uint64_t used = v.text_used();
  if (insert && v.text_bytes() - used < name.size()) return Status::Ok();
  const auto j = static_cast<std::uint32_t>(edit.record);
  const int moved = insert ? +1 : -1;

  // The folders, with LastFile moved from the edited folder on.
  std::string dirs(bytes.substr(l.dirs_at, l.files_at - l.dirs_at));
  for (std::uint32_t n = static_cast<std::uint32_t>(edit.dir_no); n < l.dirs; ++n) {
    char* r = dirs.data() + std::size_t{n} * kWideDirSize;
    Put32(r + 4, Get32(r + 4) + static_cast<std::uint32_t>(moved));
  }
  // The records before the edited one, and the rest of the body after it
  // (the removed record left out): its sum is worked out from the old
  // body's, so the rest is never read.
  const std::string_view before = bytes.substr(l.files_at, std::size_t{j - 1} * kWideFileSize);
  const std::size_t rest_at = l.file(j) + (insert ? 0 : kWideFileSize);
  const std::string_view rest = bytes.substr(rest_at);
  std::uint32_t head_crc = Crc32(before, Crc32(bytes.substr(l.dirs_at, l.files_at - l.dirs_at)));
  if (!insert) head_crc = Crc32(bytes.substr(l.file(j), kWideFileSize), head_crc);
  std::uint32_t rest_crc = Crc32Suffix(v.body_crc(), head_crc, rest.size());

  std::string record;
  std::vector<std::string_view> rest_pieces = {rest};
  std::int64_t free = v.free_bytes();
  if (insert) {
    // As the encoder writes a record with no size, no title and no date.
    record.assign(kWideFileSize, '\0');
    Put32(record.data() + 8, static_cast<std::uint32_t>(edit.dir_no));
    Put32(record.data() + 12, static_cast<std::uint32_t>(used));
    Put32(record.data() + 16, static_cast<std::uint32_t>(name.size()));
    Put32(record.data() + 20, static_cast<std::uint32_t>(used + name.size()));
    std::memset(record.data() + 28, ' ', kDateField);
    const std::size_t name_at = l.text_at + used - rest_at;
    rest_crc = Crc32Changed(rest_crc, rest.size(), name_at, rest.substr(name_at, name.size()), name);
    rest_pieces = {rest.substr(0, name_at), name, rest.substr(name_at + name.size())};
  } else {
    const std::int64_t size = static_cast<std::int64_t>(Get64(bytes.data() + l.file(j)));
    free = size > INT64_MAX - free ? INT64_MAX : free + size;
  }
  std::uint32_t body_crc = Crc32(record, Crc32(before, Crc32(dirs)));
  body_crc = Crc32Combine(body_crc, rest_crc, rest.size());

  // The legacy view, from its old bytes where it keeps its folders, else
  // recomputed from the part of the edited disk it holds.
  char legacy_record[kFileRecordSize];
  if (insert) {
    if (Status s = EncodeLegacyFileRecord(MakeFileRecord(std::string(name), "", edit.dir_no, 0), legacy_record); !s) {
      return s;
    }
  }
  LegacyEdit legacy;
  DiskFiles view;
  const bool quick = EditLegacy(d, edit, moved, std::string_view(legacy_record, insert ? kFileRecordSize : 0), legacy);
  if (!quick) {
    WideDisk head = v.Head(kMaxLegacyDirs + 1, kMaxRecordNumber + 1);
    const std::size_t at = j - 1;
    if (insert && at <= head.files.size()) {
      head.files.insert(head.files.begin() + static_cast<std::ptrdiff_t>(at),
                        MakeFileRecord(std::string(name), "", edit.dir_no, 0));
    } else if (!insert && at < head.files.size()) {
      head.files.erase(head.files.begin() + static_cast<std::ptrdiff_t>(at));
    }
    for (std::size_t n = static_cast<std::size_t>(edit.dir_no); n < head.dirs.size(); ++n) head.dirs[n].LastFile += moved;
    head.FreeBytes = free;
    if (Status s = BuildLegacyView(head, view); !s) return s;
    legacy.stamp = StampOf(view.file_dat, view.dir_dat, view.DirCount + 1, view.FileCount);
    legacy.DirCount = view.DirCount;
    legacy.FileCount = view.FileCount;
    legacy.file_pieces = {view.file_dat};
    legacy.dir_dat = view.dir_dat;
    legacy.files_changed = legacy.dirs_changed = true;
  }

  std::string header(bytes.substr(0, kWideHeaderSize));
  Put32(header.data() + 20, l.files + static_cast<std::uint32_t>(moved));
  Put64(header.data() + 32, static_cast<std::uint64_t>(free));
  Seal(header, body_crc, legacy.stamp);
  const std::uint64_t body_size = dirs.size() + before.size() + record.size() + rest.size();
  std::vector<std::string_view> wide_pieces = {header, dirs, before, record};
  wide_pieces.insert(wide_pieces.end(), rest_pieces.begin(), rest_pieces.end());

  std::vector<NewDiskFile> files;
  if (legacy.files_changed) {
    files.push_back({kFileRecordsFile, legacy.file_pieces, d.files.bytes(), legacy.stamp.file_crc});
  }
  if (legacy.dirs_changed) files.push_back({kDirRecordsFile, {legacy.dir_dat}, {}, legacy.stamp.dir_crc});
  files.push_back({kWideFile, std::move(wide_pieces), bytes, Crc32Combine(Crc32(header), body_crc, body_size)});

  d.entry.DirCount = legacy.DirCount;
  d.entry.FileCount = legacy.FileCount;
  d.entry.TotalBytes = std::clamp<std::int64_t>(v.total_bytes(), 0, INT32_MAX);
  d.entry.FreeBytes = std::clamp<std::int64_t>(free, 0, INT32_MAX);
  if (Status s = ReplaceDiskFilesLocked(store, d.entry, files); !s) return s;
  done = true;
  return Status::Ok();
}

}  // namespace

Status CommitWideEdit(const CatalogStore& store, DiskForEdit& d, const WideRecordEdit& edit, bool& done) {
  done = false;
  if (edit.kind == WideRecordEdit::Kind::Title) return CommitTitle(store, d, edit, done);
  return CommitSplice(store, d, edit, done);
}

}  // namespace vu::catalog
