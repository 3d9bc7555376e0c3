/*
 * Lays a disk out as fixed-size records, and decides whether those can hold all of it. A disk that
 * fits becomes file.dat and dir.dat alone. Otherwise wide.dat holds the disk in full, and the
 * record files hold a cut-down view with a mark in the root record. A stamp of counts and
 * checksums, taken from the finished record files, goes into wide.dat, and CheckLegacyFiles later
 * uses it to tell whether the files still belong together.
 */
#include "catalog/disk_layout.h"

#include "catalog/journal.h"
#include "platform/text/cp932.h"

#include <algorithm>

namespace vu::catalog {
namespace {

constexpr std::int64_t kMax32 = 0x7FFFFFFF;

Status Damaged(std::string what) { return Status::Fail(StoreError::Damaged, std::move(what)); }

// Counts characters, not bytes, and stops at 32,767, so a text of 40,000 characters gets 32,767.
int CappedLen(std::string_view text) {
  return static_cast<int>(std::min<std::size_t>(text::Cp932CharCount(text), kMaxRecordNumber));
}

}  // namespace

// `field` is in bytes, so ten two-byte characters need 20. The trip to code page 932 and back
// catches characters that would be replaced or changed on the way.
bool FieldKeeps(std::string_view text, std::size_t field) {
  const std::string bytes = text::Cp932FromUtf8(text);
  return bytes.size() <= field && text::Utf8FromCp932(bytes) == text;
}

bool DiskFits(const WideDisk& disk) {
  // `dirs` counts the root at index 0 as well, hence the one extra.
  if (disk.dirs.empty() || disk.dirs.size() > kMaxLegacyDirs + 1) return false;
  if (disk.files.size() > static_cast<std::size_t>(kMaxRecordNumber)) return false;
  if (disk.TotalBytes < 0 || disk.TotalBytes > kMax32 || disk.FreeBytes < 0 || disk.FreeBytes > kMax32) {
    return false;
  }
  for (const DirRecord& d : disk.dirs) {
    if (!FieldKeeps(d.Name, kNameField)) return false;
  }
  for (const FileRecord& f : disk.files) {
    if (f.Size < 0 || f.Size > kMax32 || !FieldKeeps(f.Name, kNameField)) return false;
    if (!f.Title.empty() && !FieldKeeps(f.Title, kTitleField)) return false;
  }
  return true;
}

bool HasWideMark(std::string_view root_record) {
  if (root_record.size() < kDirRecordSize) return false;
  // The name length is a signed 16-bit number, low byte first: 05 00 gives 5, FF FF gives -1,
  // which is refused below. A length past the mark's offset is refused too, since the name itself
  // could then hold the mark's bytes.
  const int name_len = static_cast<std::int16_t>(static_cast<unsigned char>(root_record[150]) |
                                                 (static_cast<unsigned char>(root_record[151]) << 8));
  return name_len >= 0 && static_cast<std::size_t>(name_len) <= kWideMarkOffset &&
         root_record.substr(kWideMarkOffset, kWideMark.size()) == kWideMark;
}

// `r` is a copy, so the caller's record keeps its true values. A size of 5,000,000,000 is stored
// as 2,147,483,647.
Status EncodeLegacyFileRecord(FileRecord r, char out[kFileRecordSize]) {
  r.NameLen = CappedLen(r.Name);
  r.TitleLen = r.Title.empty() ? 0 : CappedLen(r.Title);
  r.Size = std::clamp<std::int64_t>(r.Size, 0, kMax32);
  return EncodeFileRecord(r, out);
}

// `last_file(n)` is the running file count up to the end of folder n. Folders are taken whole
// until one passes 32,767: with 100, 30,000 and 40,000 the result is k = 1 and 30,000 files. A
// root of 40,000 is cut to 32,767 with `root_cut` set, and stays so unless a later folder's count
// is within the limit.
LegacyExtent LegacyExtentOf(int dirs, const std::function<std::int64_t(int)>& last_file) {
  LegacyExtent e;
  e.files = last_file(0);
  if (e.files > kMaxRecordNumber) {
    e.files = kMaxRecordNumber;
    e.root_cut = true;
  }
  const int last_dir = std::min(dirs - 1, kMaxLegacyDirs);
  for (int n = 1; n <= last_dir && last_file(n) <= kMaxRecordNumber; ++n) {
    e.k = n;
    e.files = last_file(n);
    e.root_cut = false;
  }
  return e;
}

namespace {

// The legacy view's records, with or without the mark.
Status BuildRecordFiles(const WideDisk& disk, bool mark, DiskFiles& out) {
  if (disk.dirs.empty()) return Damaged("ルートのレコードがありません");
  // Folders 0..k with all their files; the root alone when it holds more
  // than the layout can.
  const int dirs = static_cast<int>(std::min<std::size_t>(disk.dirs.size(), kMaxLegacyDirs + 1));
  const LegacyExtent extent =
      LegacyExtentOf(dirs, [&](int n) { return std::int64_t{disk.dirs[static_cast<std::size_t>(n)].LastFile}; });
  const int k = extent.k;
  const std::int64_t files = extent.files;
  // Checked before the loops below, which index `disk.files` up to this count.
  if (files < 0 || static_cast<std::size_t>(files) > disk.files.size()) {
    return Damaged("LastFile がファイル数を超えています");
  }

  out.dir_dat.assign(static_cast<std::size_t>(k + 1) * kDirRecordSize, '\0');
  for (int n = 0; n <= k; ++n) {
    const DirRecord& d = disk.dirs[n];
    DirRecord r = d;
    r.NameLen = CappedLen(d.Name);
    // Matters when the root is cut: its LastFile of 40,000 becomes 32,767, matching the records
    // written.
    r.LastFile = static_cast<int>(std::min<std::int64_t>(d.LastFile, files));
    char* at = out.dir_dat.data() + static_cast<std::size_t>(n) * kDirRecordSize;
    if (Status s = EncodeDirRecord(r, at); !s) return Damaged("フォルダ " + std::to_string(n) + ": " + s.error);
    if (n == 0 && mark) {
      // The mark overwrites the bytes from its offset on, so a root name reaching that far is an
      // error rather than silently damaged.
      if (text::Cp932FromUtf8(d.Name).size() > kWideMarkOffset) return Damaged("ルートの名前が長すぎます");
      std::copy(kWideMark.begin(), kWideMark.end(), at + kWideMarkOffset);
    }
  }
  out.file_dat.assign(static_cast<std::size_t>(files) * kFileRecordSize, '\0');
  for (std::int64_t i = 0; i < files; ++i) {
    char* at = out.file_dat.data() + static_cast<std::size_t>(i) * kFileRecordSize;
    if (Status s = EncodeLegacyFileRecord(disk.files[static_cast<std::size_t>(i)], at); !s) {
      return Damaged(std::to_string(i + 1) + " 件目: " + s.error);
    }
  }
  out.DirCount = k;
  out.FileCount = static_cast<int>(files);
  out.TotalBytes = std::clamp<std::int64_t>(disk.TotalBytes, 0, kMax32);
  out.FreeBytes = std::clamp<std::int64_t>(disk.FreeBytes, 0, kMax32);
  return Status::Ok();
}

}  // namespace

Status BuildLegacyView(const WideDisk& disk, DiskFiles& out) {
  out = DiskFiles();
  return BuildRecordFiles(disk, true, out);
}

// `dirs` includes the root. The sums cover just the counted records, so stale ones after them in
// file.dat do not affect the stamp.
LegacyStamp StampOf(std::string_view file_dat, std::string_view dir_dat, int dirs, int files) {
  LegacyStamp s;
  s.dirs = static_cast<std::uint32_t>(dirs);
  s.files = static_cast<std::uint32_t>(files);
  s.dir_crc = Crc32(dir_dat.substr(0, static_cast<std::size_t>(dirs) * kDirRecordSize));
  s.file_crc = Crc32(file_dat.substr(0, static_cast<std::size_t>(files) * kFileRecordSize));
  return s;
}

// `keep_wide` forces a wide.dat even for a disk that would fit. `wide_dat` is left empty when the
// disk fits.
Status BuildDiskFiles(const WideDisk& disk, DiskFiles& out, bool keep_wide) {
  out = DiskFiles();
  const bool fits = !keep_wide && DiskFits(disk);
  if (Status s = BuildRecordFiles(disk, !fits, out); !s) return s;
  if (fits) {
    // Every folder and file went into the record files; their invariants
    // are checked by encoding the disk as wide.dat would hold it.
    std::string unused;
    return EncodeWideFile(disk, {}, unused);
  }
  // DirCount leaves out the root, so the stamp takes one more: DirCount 4 means 5 records.
  const LegacyStamp stamp = StampOf(out.file_dat, out.dir_dat, out.DirCount + 1, out.FileCount);
  return EncodeWideFile(disk, stamp, out.wide_dat);
}

// Runs from cheap to costly: counts, sizes, checksums, then with `recompute` a rebuild of the view
// from wide.dat, compared byte for byte.
Status CheckLegacyFiles(const WideView& wide, std::string_view file_dat, std::string_view dir_dat,
                        const DiskEntry& entry, bool recompute) {
  const LegacyStamp& want = wide.legacy();
  if (static_cast<std::uint32_t>(entry.DirCount) + 1 != want.dirs ||
      static_cast<std::uint32_t>(entry.FileCount) != want.files) {
    return Damaged("filebase.dat の DirCount と FileCount が wide.dat と合いません");
  }
  // dir.dat must match exactly, while file.dat may be longer by whole records. Passing this also
  // means the sums below cover every stamped record.
  if (dir_dat.size() != static_cast<std::size_t>(want.dirs) * kDirRecordSize ||
      file_dat.size() < static_cast<std::size_t>(want.files) * kFileRecordSize ||
      file_dat.size() % kFileRecordSize != 0) {
    return Damaged("file.dat または dir.dat の大きさが wide.dat と合いません");
  }
  const LegacyStamp got = StampOf(file_dat, dir_dat, static_cast<int>(want.dirs), static_cast<int>(want.files));
  if (got.dir_crc != want.dir_crc || got.file_crc != want.file_crc) {
    return Damaged("file.dat または dir.dat が wide.dat と合いません (チェックサム)");
  }
  if (!recompute) return Status::Ok();
  // The view needs the folders up to the layout's last one and at most
  // its 32,767 files.
  DiskFiles view;
  if (Status s = BuildLegacyView(wide.Head(kMaxLegacyDirs + 1, kMaxRecordNumber), view); !s) return s;
  if (view.dir_dat != dir_dat || file_dat.substr(0, view.file_dat.size()) != view.file_dat) {
    return Damaged("file.dat または dir.dat が wide.dat から計算したものと違います");
  }
  // The view's totals are capped at 2,147,483,647, so the entry of a larger disk must hold the
  // capped number, not the true one.
  if (view.TotalBytes != entry.TotalBytes || view.FreeBytes != entry.FreeBytes) {
    return Damaged("filebase.dat の TotalBytes と FreeBytes が wide.dat と合いません");
  }
  return Status::Ok();
}

}  // namespace vu::catalog
