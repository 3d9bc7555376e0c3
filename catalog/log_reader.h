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
#include <deque>
#include <string>
#include <string_view>
#include <vector>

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

// What a run of file lines holds, counted where the run was read: lines
// whose name columns are blank and the others, with the sum of their sizes.
struct LogRunCounts {
  std::uint64_t named = 0, blank = 0, named_bytes = 0;
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  // A listing header: the library `name` (UTF-8) starts.
  virtual void StartLibrary(const std::string& name) = 0;
  // A file line inside the listing.
  virtual void FileLine(const LogFileLine& line) = 0;
  // A run of file lines inside the listing, told by its counts first: true
  // when the sink has done with them all from the counts alone, false to
  // have each handed to FileLine.
  virtual bool FileLines(const LogRunCounts&) { return false; }
};

// An item as it is judged without the reader's state: which of the rules
// that move the state its bytes fit, and the file line it holds, if any.
// Its views point into the item's bytes.
struct LogItem {
  enum class Kind : std::uint8_t { Plain, Forum, Heading, LibraryNumber, Prompt, Menu, Header };
  Kind kind = Kind::Plain;
  bool file_line = false;
  std::string_view text;     // the forum's name, "LIB n" of a heading, a library number's digits
  std::uint64_t end = 0;     // where its delimiter lies (LogItems: in the log)
  LogFileLine line;          // when file_line
};

LogItem ClassifyLogItem(std::string_view item);

// Cuts blocks of a log into items: an item is handed over once its comma or
// line end has come, whatever the blocks' split.
class LogItemCutter {
 public:
  virtual ~LogItemCutter() = default;

  // The next block of the log.
  void Feed(std::string_view block);
  // The log is over: a last line without its line end is read now.
  void End();

  // Lines seen so far (a last line without a line end counts once End ran).
  std::uint64_t lines() const { return lines_; }

 protected:
  // `end` is the delimiter's place within the block fed last (its size for
  // End).
  virtual void Item(std::string_view item, std::size_t end) = 0;
  std::uint64_t lines_ = 0;
  // Back to the start of a log.
  void Reset();

 private:
  void Piece(std::string_view piece, char end, std::size_t at);

  // The item the last block left unfinished.
  std::string carry_;
  bool item_started_ = false;  // leading blanks of the carried item are behind
  bool line_open_ = false;     // bytes of a line without its end have come
};

class LogItems;

class LogReader : public LogItemCutter {
 public:
  explicit LogReader(LogSink& sink) : sink_(sink) {}

  // One item, judged by ClassifyLogItem, in the log's order.
  void Take(const LogItem& item);
  // Takes `items` one by one until `stop()` holds after one of them; the
  // place of that item's delimiter in the log, or -1 when all were taken
  // (and their lines counted).
  template <class Stop>
  std::uint64_t TakeUntil(const LogItems& items, Stop stop);

 private:
  void Item(std::string_view item, std::size_t) override { Take(ClassifyLogItem(item)); }

  LogSink& sink_;
  int state_ = 0;  // LogState
  bool skip_next_ = false;
  std::string forum_;        // ForumName
  std::string library_tag_;  // LibraryTag
  std::string library_;      // LibraryName
};

// The items of one piece of a log that starts at a line's start, judged
// apart from the items before it, so that pieces can be read side by side
// and taken by one LogReader in order. It keeps only what can matter to
// the reader: the items that fit a rule or hold a file line, its first item
// and the item after a menu line (which a menu line may make the reader
// skip). Items that hold only a file line come in runs between the others,
// each run with its counts, so that a sink can take a run whole. The bytes
// fed must stay until the items are taken; an item that crosses blocks is
// kept here.
class LogItems : public LogItemCutter {
 public:
  // An item that holds only a file line, as its bytes and where its
  // delimiter lies in the log: judged again should a sink want it.
  struct RunLine {
    const char* data;
    std::uint32_t size;
    std::uint64_t end;
    std::string_view bytes() const { return {data, size}; }
  };
  // An item that is more than a file line, and the run of file lines after it.
  struct Mark {
    LogItem item;
    std::size_t run_begin = 0, run_end = 0;  // in run_lines()
    LogRunCounts counts;
  };

  // A new piece whose bytes start at `offset` in the log; what the last
  // one held is gone, the memory for it stays.
  void Restart(std::uint64_t offset);
  // Room for `count` file lines, so that a piece read on a thread of its
  // own does not grow it step by step (each step new memory to map).
  void Reserve(std::size_t count) { run_lines_.reserve(count); }
  // The next block; `stays` when its bytes outlive the items, otherwise
  // the items kept are copied out of it.
  void FeedAt(std::string_view block, bool stays);

  const std::vector<Mark>& marks() const { return marks_; }
  const std::vector<RunLine>& run_lines() const { return run_lines_; }

 private:
  void Item(std::string_view item, std::size_t end) override;

  std::uint64_t offset_ = 0;  // of the block being fed
  std::string_view block_;
  bool keep_next_ = true;
  std::vector<Mark> marks_;
  std::vector<RunLine> run_lines_;
  std::deque<std::string> kept_;  // items that crossed a block
};

template <class Stop>
std::uint64_t LogReader::TakeUntil(const LogItems& items, Stop stop) {
  const std::vector<LogItems::RunLine>& lines = items.run_lines();
  for (const LogItems::Mark& mark : items.marks()) {
    Take(mark.item);
    if (stop()) return mark.item.end;
    // A run holds no rule's item, so the state stays as the mark left it;
    // and a menu line's next item is a mark, so nothing of a run is skipped.
    if (mark.run_begin == mark.run_end || state_ != 4) continue;
    if (sink_.FileLines(mark.counts)) {
      if (stop()) return lines[mark.run_end - 1].end;
      continue;
    }
    for (std::size_t k = mark.run_begin; k < mark.run_end; ++k) {
      sink_.FileLine(ClassifyLogItem(lines[k].bytes()).line);
      if (stop()) return lines[k].end;
    }
  }
  lines_ += items.lines();
  return static_cast<std::uint64_t>(-1);
}

}  // namespace vu::catalog
