// LogReader: the library listings in a text log of the Nifty online service,
// read item by item as the log comes in blocks.
//
// An item is the text of a line up to the next comma or the line's end, with
// its leading blanks (0x20) removed. Lines end in LF or CR LF. An item longer
// than kMaxLogItem is judged on its first kMaxLogItem bytes and the rest is
// dropped, so memory does not grow with the log. A block may end anywhere,
// even inside a double-byte character: the items and what the sink hears do
// not depend on where the blocks are split.
//
// Everything is matched on the code page 932 bytes, walked character by
// character: a literal matches only at a character start, so "＞" (81 84)
// is never found inside "メ─" (83 81 84 9F). Only what is recorded is
// decoded: forum names and the file lines of a listing.
//
// The reader knows no catalog. It tells its sink when a listing starts (the
// library's disk name) and hands over each file line of it; the sink decides
// what becomes of them.
#pragma once

#include "catalog/records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vu::catalog {

inline constexpr std::size_t kMaxLogItem = 64 * 1024;

// One file line of a listing, its columns as code page 932 bytes. Columns
// are byte positions (display columns); a field holds the characters that
// start inside its columns, so a double-byte character is never split.
struct LogFileLine {
  std::string_view number;       // the entry number, the columns before the ID
  std::string_view date;         // "yy/mm/dd"
  std::int64_t size = 0;         // the number at the start of the size columns
  std::string_view name;         // the 12 name columns; shorter when the line is cut
  std::string_view description;  // from its column to the end of the item
};

// True when the 12 name columns hold nothing but blanks (a line cut short).
bool NameIsBlank(const LogFileLine& line);

// The file record of a line: its name in the 12 columns (NameLen their
// characters), its date and size, directory 0, and the title "description
// <number>" with two blanks before "<". Only the part of the title that
// the record's field holds is decoded; TitleLen counts the whole title,
// at most kMaxRecordNumber.
FileRecord LogRecord(const LogFileLine& line);
// The bytes of EncodeFileRecord(LogRecord(line)), taken from the line's
// code page 932 without a round trip through UTF-8 wherever that gives the
// same bytes.
Status EncodeLogRecord(const LogFileLine& line, char out[kFileRecordSize]);

class LogSink {
 public:
  virtual ~LogSink() = default;
  // A listing header: the library `name` (UTF-8) starts.
  virtual void StartLibrary(const std::string& name) = 0;
  // A file line inside the listing.
  virtual void FileLine(const LogFileLine& line) = 0;
};

class LogReader {
 public:
  explicit LogReader(LogSink& sink) : sink_(sink) {}

  // The next block of the log.
  void Feed(std::string_view block);
  // The log is over: a last line without its line end is read now.
  void End();

  // Lines seen so far (a last line without a line end counts once End ran).
  std::uint64_t lines() const { return lines_; }

 private:
  void Piece(std::string_view piece, char end);
  void Item(std::string_view item);
  bool ForumLine(std::string_view item);
  bool LibraryHeading(std::string_view item);
  bool LibraryNumber(std::string_view item);
  bool FileLineAt(std::string_view item, LogFileLine& out) const;

  LogSink& sink_;
  std::uint64_t lines_ = 0;

  // The item the last block left unfinished.
  std::string carry_;
  bool item_started_ = false;  // leading blanks of the carried item are behind
  bool line_open_ = false;     // bytes of a line without its end have come

  int state_ = 0;  // LogState
  bool skip_next_ = false;
  std::string forum_;        // ForumName
  std::string library_tag_;  // LibraryTag
  std::string library_;      // LibraryName
};

}  // namespace vu::catalog
