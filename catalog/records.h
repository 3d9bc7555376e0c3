// The catalog's on-disk records, encoded and decoded field by field.
//
// filebase.dat  seven CR LF lines per disk (DiskEntry), code page 932
// file.dat      330-byte FileRecord records, numbered from 1
// dir.dat       156-byte DirRecord records; record n is directory n-1
//
// Integers are little-endian. Text fields are code page 932, padded with
// blanks; their length fields count characters, not bytes, and may exceed
// what the field holds (the text was cut on writing). Inside the program
// every text is UTF-8.
#pragma once

#include "catalog/status.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vu::catalog {

inline constexpr std::size_t kFileRecordSize = 330;
inline constexpr std::size_t kDirRecordSize = 156;
inline constexpr std::size_t kNameField = 150;
inline constexpr std::size_t kTitleField = 160;
inline constexpr std::size_t kDateField = 8;

// Record numbers, directory numbers and counts are 16-bit signed on disk.
inline constexpr int kMaxRecordNumber = 32767;
// A disk holds at most 2001 directories (the root and 2000 more); dir.dat
// records past them belong to no directory.
inline constexpr int kMaxDirRecords = 2001;

struct DiskEntry {
  std::string Name;
  int DirCount = 0;   // directories besides the root
  int FileCount = 0;  // valid records of file.dat
  // The index keeps 32-bit values (FormatDiskEntry refuses others); a wide
  // disk's true bytes are in its wide.dat.
  std::int64_t TotalBytes = 0;
  std::int64_t FreeBytes = 0;
  std::string Genre;
  std::string Date;  // "yyyy/mm/dd"

  bool operator==(const DiskEntry&) const = default;
};

struct FileRecord {
  std::string Name;
  int NameLen = 0;  // characters of the whole name, even when the field holds fewer
  std::string Title;
  int TitleLen = 0;  // 0: no title, Title is then empty
  std::string Date;  // "yy/mm/dd", taken whole
  int DirNo = 0;
  std::int64_t Size = 0;  // file.dat keeps 32 bits: EncodeFileRecord refuses more

  bool operator==(const FileRecord&) const = default;
};

struct DirRecord {
  std::string Name;  // the drive ("a:") for the root
  int NameLen = 0;
  int LastFile = 0;
  int Parent = 0;

  bool operator==(const DirRecord&) const = default;
};

// A record with its lengths counted from its texts, as the scan writes it.
FileRecord MakeFileRecord(std::string name, std::string date, int dir_no, std::int64_t size,
                          std::string title = {});
DirRecord MakeDirRecord(std::string name, int last_file, int parent);

// Encoding fails (Damaged) only for a length or number the field cannot
// hold (a size over 2,147,483,647 among them); texts longer than their field are cut at a character boundary.
Status EncodeFileRecord(const FileRecord& r, char out[kFileRecordSize]);
Status EncodeDirRecord(const DirRecord& r, char out[kDirRecordSize]);

// A file record whose texts are code page 932 already (a log's file line):
// encoded as EncodeFileRecord encodes the record of their UTF-8, with the
// same refusals, and with no conversion on the way.
struct FileRecordCp932 {
  std::string_view Name;
  int NameLen = 0;
  std::string_view Title;
  int TitleLen = 0;
  std::string_view Date;
  int DirNo = 0;
  std::int64_t Size = 0;
};
Status EncodeFileRecordCp932(const FileRecordCp932& r, char out[kFileRecordSize]);

// Decoding fails (Damaged) for a negative length. The texts are the first
// NameLen / TitleLen characters of their fields; a title is decoded only
// when TitleLen > 0. `r` is reused, so a loop over many records allocates
// nothing once its strings have grown.
Status DecodeFileRecord(const char* in, FileRecord& r);
Status DecodeDirRecord(const char* in, DirRecord& r);

// The numbers of a file record without its texts, with the same refusals
// as DecodeFileRecord: for a check of a whole disk, which needs no names.
struct FileRecordNumbers {
  int NameLen = 0;
  int TitleLen = 0;
  int DirNo = 0;
  std::int64_t Size = 0;
};
Status DecodeFileRecordNumbers(const char* in, FileRecordNumbers& r);
// The name alone, with the same refusals: for a search by name.
Status DecodeFileRecordName(const char* in, std::string& name);

// The seven lines of an index entry, CR LF, in code page 932. Fails for a
// text with a line break in it (it would shift every later line of the
// index) and for counts outside 0-32767.
Status FormatDiskEntry(const DiskEntry& e, std::string& out);

// One entry of a parsed index together with its original bytes (its seven
// lines and their line ends), so that rewriting keeps unchanged entries
// byte for byte.
struct IndexEntry {
  DiskEntry entry;
  std::string_view raw;
};

// Parses a whole index. Lines end in CR LF or LF; empty lines after the last
// entry are ignored; number lines may have blanks around the number. Fails
// (Damaged, naming the entry and line) for an entry cut short and for a
// number line that is not a number in its range. `tail_clean` tells whether
// the bytes end right after the last entry's line end, so that an append
// can go straight after them.
// `file` names the file in the errors.
Status ParseIndex(std::string_view bytes, std::vector<IndexEntry>& out, bool* tail_clean = nullptr,
                  std::string_view file = "filebase.dat");

}  // namespace vu::catalog
