// wide.dat: the whole of a disk that file.dat and dir.dat cannot hold
// (more than 2,000 folders or 32,767 files, a size over 2 GiB, a name or a
// title the code page 932 fields do not keep exactly). The disk's folder
// then holds it beside the record files, which keep the part of the disk
// their layout can hold (disk_layout.h).
//
// Layout, little-endian, offsets in bytes:
//
//   header, 72 bytes
//     0   8  Magic         "VuWide\r\n"
//     8   2  Version       2 (files of version 1 read the same)
//    10   2  HeaderSize    72
//    12   2  DirSize       16, the size of one folder record
//    14   2  FileSize      40, the size of one file record
//    16   4  DirCount      folder records, the root included (at least 1)
//    20   4  FileCount     file records
//    24   8  TotalBytes    capacity of the scanned drive
//    32   8  FreeBytes     free space of the scanned drive
//    40   8  TextBytes     size of the text area
//    48   4  BodyCrc       CRC-32 of everything after the header
//    52   4  LegacyDirs    records of dir.dat that go with this file
//    56   4  LegacyFiles   records of file.dat that go with this file
//    60   4  LegacyDirCrc  CRC-32 of those dir.dat records
//    64   4  LegacyFileCrc CRC-32 of those file.dat records
//    68   4  HeaderCrc     CRC-32 of bytes 0-67
//   folder records, DirCount x 16 bytes; record n is folder n, 0 the root
//     0   4  Parent        folder number of the parent, 0 for the root
//     4   4  LastFile      number of the folder's last file record
//     8   4  NameOffset    into the text area
//    12   4  NameBytes
//   file records, FileCount x 40 bytes, numbered from 1
//     0   8  Size          bytes
//     8   4  DirNo         folder that holds the file
//    12   4  NameOffset
//    16   4  NameBytes
//    20   4  TitleOffset
//    24   4  TitleBytes    0 for no title
//    28   8  Date          "yy/mm/dd", padded with blanks
//    36   4  Reserved      0
//   text area, TextBytes: the names and titles, as the bytes they were given
//
// Version 2 lets the text area hold bytes no record points at: the encoder
// ends it with free room (zeros) after the last text; a new title is
// written there in place, only its record's two fields and the header
// changing; a record put in gets its name there; and a removed record
// leaves its texts behind. The next whole
// rewrite packs the texts again. Version 1 files have no free room; they
// are read as they are and written as version 2 by the first edit that
// rewrites them.
//
// The folders and files keep the record files' invariants: a folder's
// parent is below it, LastFile never goes down and the last is FileCount,
// each file's DirNo is the folder whose range holds it. Nothing of the
// disk's name, genre or registration date is here: the index keeps them.
#pragma once

#include "catalog/crc32_parts.h"
#include "catalog/le_bytes.h"
#include "catalog/records.h"
#include "catalog/status.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vu::catalog {

inline constexpr const char* kWideFile = "wide.dat";
inline constexpr std::string_view kWideMagic{"VuWide\r\n", 8};
inline constexpr int kWideVersion = 2;
inline constexpr int kWideOldestVersion = 1;
inline constexpr std::size_t kWideHeaderSize = 72;
inline constexpr std::size_t kWideDirSize = 16;
inline constexpr std::size_t kWideFileSize = 40;

// The free room the encoder leaves after `text` bytes of texts: enough for
// thousands of titles on a big disk.
inline std::uint64_t WideFreeRoom(std::uint64_t text) { return text / 32 + 4096; }

// A whole disk in memory: what the scan finds, what an edit changes, what
// wide.dat holds. dirs[n] is folder n; files[i] is record i + 1. Texts are
// the bytes given (UTF-8 from this system); the NameLen and TitleLen of the
// records are not used here.
struct WideDisk {
  std::vector<DirRecord> dirs;
  std::vector<FileRecord> files;
  std::int64_t TotalBytes = 0;
  std::int64_t FreeBytes = 0;

  bool operator==(const WideDisk&) const = default;
};

// What wide.dat says of the record files that go with it.
struct LegacyStamp {
  std::uint32_t dirs = 0;
  std::uint32_t files = 0;
  std::uint32_t dir_crc = 0;
  std::uint32_t file_crc = 0;
};

// Damaged when a folder or file breaks the invariants above, or the text
// area would pass 4 GiB.
Status EncodeWideFile(const WideDisk& disk, const LegacyStamp& legacy, std::string& out);

// A checked view of wide.dat's bytes, which must stay as they are while it
// is used. Open checks both sums, the version and layout, every offset and
// every invariant, so nothing read through it afterwards can fail.
class WideView {
 public:
  // Damaged, naming `where` and what is wrong, for anything but a whole,
  // sound file of this version.
  Status Open(std::string_view bytes, std::string_view where = kWideFile);

  // Open's checks in parts, for a reader that spreads a big file over
  // threads; the view may be read only once Finish has said it is sound.
  class Check;

  int dir_count() const { return static_cast<int>(dirs_); }
  int file_count() const { return static_cast<int>(files_); }
  std::int64_t total_bytes() const { return total_; }
  std::int64_t free_bytes() const { return free_; }
  const LegacyStamp& legacy() const { return legacy_; }
  int version() const { return version_; }
  // The text area's size, and where its free room at the end begins (the
  // end of the last text any record points at).
  std::uint64_t text_bytes() const { return text_; }
  std::uint64_t text_used() const { return text_used_; }
  std::uint32_t body_crc() const { return body_crc_; }

  // Folder n, 0 <= n < dir_count().
  std::string_view DirName(int n) const;
  int Parent(int n) const;
  int LastFile(int n) const;

  // File record n, 1 <= n <= file_count(). Inline: the searches read them
  // for a million records in a row.
  std::string_view FileName(int n) const { return Text(file_at(n) + 12); }
  std::string_view FileTitle(int n) const { return Text(file_at(n) + 20); }
  std::string_view FileDate(int n) const { return std::string_view(file_at(n) + 28, kDateField); }
  int DirNo(int n) const { return static_cast<int>(le::Get32(file_at(n) + 8)); }
  std::int64_t Size(int n) const { return static_cast<std::int64_t>(le::Get64(file_at(n))); }

  // Folder n and file n as records (NameLen and TitleLen counted as code
  // page 932 counts them).
  DirRecord Dir(int n) const;
  FileRecord File(int n) const;
  WideDisk Whole() const;
  // Folders 0..dirs-1 and files 1..files alone, each cut to what there is.
  WideDisk Head(int dirs, int files) const;

 private:
  const char* dir_at(int n) const { return dirs_at_ + static_cast<std::size_t>(n) * kWideDirSize; }
  const char* file_at(int n) const { return files_at_ + static_cast<std::size_t>(n - 1) * kWideFileSize; }
  // Held to the text area: a title written in place while the file is
  // mapped here (catalog_changes.h's patches) must not lead outside it,
  // even when its two fields are read half old, half new.
  std::string_view Text(const char* at) const {
    const std::uint64_t off = std::min<std::uint64_t>(le::Get32(at), text_);
    return std::string_view(text_at_ + off, std::min<std::uint64_t>(le::Get32(at + 4), text_ - off));
  }
  // An offset and a length within the text area; `used` keeps the furthest
  // end seen.
  bool TextInRange(const char* field, std::uint64_t& used) const;

  std::uint32_t dirs_ = 0, files_ = 0;
  std::int64_t total_ = 0, free_ = 0;
  int version_ = 0;
  std::uint64_t text_ = 0, text_used_ = 0;
  std::uint32_t body_crc_ = 0;
  LegacyStamp legacy_;
  const char* dirs_at_ = nullptr;
  const char* files_at_ = nullptr;
  const char* text_at_ = nullptr;
};

class WideView::Check {
 public:
  // The header, the size and the folders, for a check in `parts` shares
  // (at least one); false when those fail, and Finish then says why.
  bool Begin(std::string_view bytes, int parts, std::string_view where = kWideFile);
  int parts() const { return static_cast<int>(shares_.size()); }
  // The header's stamp of the record files, once Begin has read it.
  const LegacyStamp& legacy() const { return view_.legacy(); }

  // The bytes the parts read copied out through `copy` (offsets into the
  // bytes given to Begin) rather than read where they lie; after Begin.
  void CopyThrough(CopyBytes copy) { copy_ = std::move(copy); }

  class Run;
  // Share `part`: file records `from` to `to` (none when from > to), their
  // bytes and a run of the text area after the texts of the shares before,
  // so that the shares together cover the body once. Distinct parts may be
  // checked at once, each once: whole (Part), or in runs of records, so that
  // a reader can use each run while its bytes are at hand: CheckUpTo(part,
  // n, run) sums and checks the part's records up to n and the texts they
  // lead to, and leaves them in `run`; false once one of them is broken
  // (the part then checks no more). EndPart sums whatever of the share is
  // left.
  void PartRecords(int part, int& from, int& to) const;
  bool CheckUpTo(int part, int to, Run& run);
  void EndPart(int part);
  void Part(int part);

  // The file as Begin found it, before any part is checked: only records a
  // CheckUpTo has passed may be read through it, and nothing read may be
  // shown before Finish has found the whole file sound.
  const WideView& unchecked() const { return view_; }

  // What Open gives for the bytes, once every part is checked: the same
  // status, the first fault in Open's order. `view` is set only when sound.
  Status Finish(WideView& view) const;

 private:
  struct Share {
    std::uint32_t from = 1, to = 0;  // its file records
    std::uint32_t next = 1;          // the first of them not yet summed
    std::uint32_t dir = 0;           // the folder that holds record `next`
    std::uint32_t record_sum = 0;
    std::uint64_t text_from = 0, text_to = 0;  // its run of the text area
    std::uint64_t text_at = 0;                 // summed up to here
    std::uint32_t text_sum = 0;
    std::uint64_t used = 0;  // the furthest end of its records' texts
    std::string fault;       // its first broken record
  };
  // The bytes at `at` (from the start of the file), where they lie or
  // copied into `buffer`.
  const char* Fetch(std::uint64_t at, std::size_t n, std::string& buffer) const;
  std::uint32_t Sum(std::uint64_t at, std::uint64_t n, std::uint32_t crc) const;
  std::uint64_t RecordAt(std::uint32_t n) const { return kWideHeaderSize + std::uint64_t{view_.dirs_} * kWideDirSize + std::uint64_t{n - 1} * kWideFileSize; }
  std::uint64_t TextAt(std::uint64_t off) const { return RecordAt(view_.files_ + 1) + off; }

  const char* base_ = nullptr;  // the bytes given to Begin
  CopyBytes copy_;
  WideView view_;
  std::string where_;
  Status early_;            // header and size
  std::string dirs_fault_;  // the first folder that breaks an invariant
  std::uint32_t want_sum_ = 0;
  std::uint32_t dirs_sum_ = 0;  // of the folder records
  std::uint64_t dirs_used_ = 0; // the furthest end of a folder's name
  std::vector<Share> shares_;
};

// The records a CheckUpTo has just passed, and the texts they lead to, in
// buffers its caller keeps from run to run (or where they lie, when the
// check reads the bytes in place). A text outside them (one written later
// into the free room) is read where it lies.
class WideView::Check::Run {
 public:
  std::string_view FileName(int n) const { return Text(record(n) + 12); }
  std::string_view FileTitle(int n) const { return Text(record(n) + 20); }
  int DirNo(int n) const { return static_cast<int>(le::Get32(record(n) + 8)); }

 private:
  friend class WideView::Check;
  const char* record(int n) const { return records_ + static_cast<std::size_t>(n - first_) * kWideFileSize; }
  std::string_view Text(const char* field) const {
    const std::uint64_t off = le::Get32(field), len = le::Get32(field + 4);
    if (off >= text_from_ && off - text_from_ <= text_size_ && len <= text_size_ - (off - text_from_)) {
      return std::string_view(text_ + (off - text_from_), static_cast<std::size_t>(len));
    }
    return view_->Text(field);
  }

  const WideView* view_ = nullptr;
  const char* records_ = nullptr;
  int first_ = 1;
  const char* text_ = nullptr;
  std::uint64_t text_from_ = 0, text_size_ = 0;
  std::string record_buffer_, text_buffer_;
};

// The header alone: the true counts and bytes without reading the records.
// Checks the header's sum, version and layout.
struct WideHeader {
  int version = 0;
  int dirs = 0;
  int files = 0;
  std::int64_t TotalBytes = 0;
  std::int64_t FreeBytes = 0;
  LegacyStamp legacy;
};
Status ReadWideHeader(std::string_view bytes, WideHeader& out, std::string_view where = kWideFile);

}  // namespace vu::catalog
