/*
 * Reads, edits and applies the two mask files. SplitLines cuts the bytes into lines, the first
 * gives the mode, and ReadFields cuts the later ones into patterns, which become UTF-8 and are
 * checked before a caller sees them. The editing functions share one order: take the writers'
 * lock, read the file under it, build the new content in memory, then let ReplaceMaskFile swap it
 * in. MaskSet holds the patterns compiled in upper case and answers only whether a name matches;
 * BrowserShows and DuplicateSearchChecks lay the mode over that answer.
 */
#include "browse/pattern_list.h"

#include "catalog/catalog_changes.h"
#include "catalog/catalog_lock.h"
#include "catalog/store_ops.h"
#include "platform/fs/regular_file.h"
#include "platform/text/cp932.h"
#include "platform/text/upper.h"

#include <unistd.h>

#include <cstring>

namespace vu::browse {
namespace {

using catalog::Status;
using catalog::StoreError;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Lines end at CR LF, LF or CR; a last line without its end is a line too.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
  // The views point into `bytes`, so they are good only as long as the caller's buffer. Content
  // that ends with a line end gives no extra empty line: `1\r\n` is one line, while `1\r\n\r\n` is
  // two, the second empty.
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    std::size_t end = bytes.find_first_of("\r\n");
    lines.push_back(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    std::size_t next = end + 1;
    if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n') ++next;
    bytes.remove_prefix(next);
  }
  return lines;
}

int ModeOf(std::string_view first_line) {
  std::string_view digit = TrimBlanks(first_line);
  // Exactly one digit counts: ` 2 ` gives 2, while `12`, `4` and an empty line fall through to
  // mode 1.
  if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '3') return digit[0] - '0';
  return kModeAll;
}

// One pattern as a line that reads back as exactly that pattern: quoted
// when it holds a comma or begins or ends with a blank. A field never holds
// a double quote it would need quoting for: ReadFields ends a quoted field
// at its first one, and an unquoted field never begins with one.
void AppendPatternLine(std::string& out, std::string_view field) {
  // front() and back() need a field of at least one byte, which ReadFields ensures by dropping
  // empty ones. `a,b` is written as `"a,b"`; unquoted it would read back as two patterns.
  const bool quote = field.find(',') != std::string_view::npos || IsBlank(field.front()) || IsBlank(field.back());
  if (quote) out += '"';
  out += field;
  if (quote) out += '"';
  out += "\r\n";
}

// The file's bytes; a missing file reads as empty.
Status ReadMaskBytes(const catalog::CatalogStore& store, MaskFile file, std::string& bytes) {
  Status s = catalog::ReadCatalogFile(store.PathOf(MaskFileName(file)), MaskFileName(file), bytes);
  // Only a missing file is turned into success. Any other failure goes up to the writers, which
  // stop there; taken as empty, an unreadable file would be replaced by one without its patterns.
  if (s.kind == StoreError::NotFound) return Status::Ok();
  return s;
}

Status IoError(std::string_view where, const char* what, int err) {
  return Status::Fail(StoreError::Io, std::string(where) + ": " + fs::OpenErrorText(what, err));
}

// The writers' lock, and then no temporary file of a writer that died.
Status LockForWriting(const catalog::CatalogStore& store, catalog::CatalogLock& lock) {
  // The lock comes first: without it the clean-up could delete the temporary file of a writer
  // still at work. `lock` belongs to the caller, so it outlives this call and covers the read and
  // the replacement that follow.
  if (Status s = lock.Acquire(store); !s) return s;
  return catalog::RemoveStaleTemporaries(store);
}

// The whole file replaced by `bytes` through the temporary file `temp`.
// After a failure before the rename, the file is as it was and the
// temporary file is gone; removing it is no step of the change, so it is
// not an operation of the fault seam.
Status ReplaceMaskFile(const catalog::CatalogStore& store, MaskFile file, const char* temp, const std::string& bytes) {
  const std::string tmp = store.PathOf(temp);
  if (int e = catalog::ops::WriteFile(tmp, bytes)) {
    ::unlink(tmp.c_str());  // fails harmlessly where a folder stands in its place
    return IoError(temp, "書き込めません", e);
  }
  if (int e = catalog::ops::Rename(tmp, store.PathOf(MaskFileName(file)))) {
    ::unlink(tmp.c_str());
    return IoError(MaskFileName(file), "置き換えられません", e);
  }
  // The rename has already taken place here, so a failure is reported although the file holds the
  // new content. Callers then treat the change as failed: RemovePattern leaves `removed` at 0 and
  // AppendPattern leaves `added` alone.
  if (int e = catalog::ops::SyncDir(store.data_dir())) {
    return IoError(MaskFileName(file), "書き換えましたが、ディスクに書き出せません", e);
  }
  return Status::Ok();
}

// The mode line and the patterns after it, rewritten one pattern a line;
// `keep` decides for each pattern and each whole line (code page 932
// bytes). Returns how many patterns and lines it dropped.
template <class Keep>
int RewritePatterns(std::string_view bytes, std::string_view mode_line, Keep keep, std::string& out) {
  out.assign(mode_line);
  out += "\r\n";
  int dropped = 0;
  std::vector<std::string_view> lines = SplitLines(bytes);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // The whole line is tested before its fields, and dropping it counts as one however many
    // fields it holds. A line of one plain pattern is therefore not counted twice.
    if (!keep(lines[i])) {
      ++dropped;
      continue;
    }
    for (const std::string& field : ReadFields(lines[i])) {
      if (keep(field)) {
        AppendPatternLine(out, field);
      } else {
        ++dropped;
      }
    }
  }
  return dropped;
}

std::string FirstLine(std::string_view bytes) {
  std::vector<std::string_view> lines = SplitLines(bytes);
  return lines.empty() ? std::string() : std::string(lines[0]);
}

// U+FFFD stands for bytes of the file that are not code page 932; a
// character the code page lacks would be written as "?", which matches any
// character.
std::string Cp932Problem(std::string_view pattern) {
  if (pattern.find("\xEF\xBF\xBD") != std::string_view::npos ||
      !text::Cp932Holds(pattern)) {
    return "シフト JIS (コードページ 932) で書けない文字を含んでいます";
  }
  return {};
}

std::string LikeProblem(std::string_view pattern) {
  std::string why;
  if (!LikePattern::Compile(text::ToUpper(pattern), &why)) return "ワイルドカードとして読めません (" + why + ")";
  return {};
}

Status Unusable(StoreError kind, std::string_view pattern, const std::string& why) {
  return Status::Fail(kind, "パターン \"" + std::string(pattern) + "\" は使えません: " + why);
}

}  // namespace

const char* MaskFileName(MaskFile file) { return file == MaskFile::Browser ? "kankyo.dat" : "kankyo5.dat"; }

const char* ModeCaption(MaskFile file, int mode) {
  static const char* const kBrowser[] = {"すべて表示する", "これらのファイルだけ表示する", "これらのファイルは表示しない"};
  static const char* const kDuplicate[] = {"すべてチェックする", "これらのファイルだけ検索対象",
                                           "これらのファイルは検索からはずす"};
  const int i = mode >= kModeAll && mode <= kModeExcept ? mode - 1 : 0;
  return file == MaskFile::Browser ? kBrowser[i] : kDuplicate[i];
}

std::vector<std::string> ReadFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t pos = 0;
  const std::size_t n = line.size();
  while (pos < n) {
    while (pos < n && IsBlank(line[pos])) ++pos;
    if (pos == n) break;
    std::string_view field;
    // Trace: ` a , "b,c" x,` gives `a`, then `b,c`. The comma inside the quotes is passed over
    // because the search for the next one starts after the closing quote, which also drops the
    // `x`.
    if (line[pos] == '"') {
      std::size_t close = line.find('"', pos + 1);
      if (close == std::string_view::npos) {
        field = line.substr(pos + 1);
        pos = n;
      } else {
        field = line.substr(pos + 1, close - pos - 1);
        std::size_t comma = line.find(',', close + 1);
        pos = comma == std::string_view::npos ? n : comma + 1;
      }
    } else {
      std::size_t comma = line.find(',', pos);
      std::size_t end = comma == std::string_view::npos ? n : comma;
      field = TrimBlanks(line.substr(pos, end - pos));
      pos = comma == std::string_view::npos ? n : comma + 1;
    }
    if (!field.empty()) fields.emplace_back(field);
  }
  return fields;
}

std::string PatternProblem(std::string_view pattern) {
  if (std::string why = Cp932Problem(pattern); !why.empty()) return why;
  return LikeProblem(pattern);
}

std::string WildcardProblem(std::string_view pattern) { return LikeProblem(pattern); }

Status ParsePatternFile(std::string_view bytes, PatternList& out) {
  out = PatternList{};
  std::vector<std::string_view> lines = SplitLines(bytes);
  if (lines.empty()) return Status::Ok();
  // The list is built aside and moved to `out` only when the last pattern has passed, so an error
  // leaves no partial list.
  PatternList list;
  list.mode = ModeOf(lines[0]);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    for (const std::string& field : ReadFields(lines[i])) {
      std::string pattern = text::Utf8FromCp932(field);
      if (std::string why = PatternProblem(pattern); !why.empty()) {
        return Unusable(StoreError::Damaged, pattern, why + " (" + std::to_string(i + 1) + " 行目)");
      }
      list.patterns.push_back(std::move(pattern));
    }
  }
  out = std::move(list);
  return Status::Ok();
}

namespace {

Status ParseNamed(MaskFile file, std::string_view bytes, PatternList& out) {
  Status s = ParsePatternFile(bytes, out);
  if (!s) s.error = std::string(MaskFileName(file)) + ": " + s.error;
  return s;
}

}  // namespace

Status ReadPatternList(const catalog::CatalogStore& store, MaskFile file, PatternList& out) {
  out = PatternList{};
  std::string bytes;
  if (Status s = ReadMaskBytes(store, file, bytes); !s) return s;
  return ParseNamed(file, bytes, out);
}

Status OpenPatternList(const catalog::CatalogStore& store, MaskFile file, PatternList& out) {
  out = PatternList{};
  std::string bytes;
  if (Status s = ReadMaskBytes(store, file, bytes); !s) return s;
  if (!bytes.empty()) return ParseNamed(file, bytes, out);
  // The first read ran without the lock, and another writer may have filled the file since. It is
  // read again under the lock before the default is written, or that writer's patterns would be
  // lost. `out` already equals what `1` reads as.
  catalog::CatalogLock lock;
  if (Status s = LockForWriting(store, lock); !s) return s;
  if (Status s = ReadMaskBytes(store, file, bytes); !s) return s;
  if (!bytes.empty()) return ParseNamed(file, bytes, out);  // written meanwhile
  return ReplaceMaskFile(store, file, kModeTempFile, "1\r\n");
}

Status AppendPattern(const catalog::CatalogStore& store, MaskFile file, std::string_view typed,
                     std::vector<std::string>* added) {
  if (typed.find_first_of("\r\n") != std::string_view::npos) {
    return Unusable(StoreError::BadName, typed, "改行を含んでいます");
  }
  if (std::string why = Cp932Problem(typed); !why.empty()) return Unusable(StoreError::BadName, typed, why);
  const std::string line = text::Cp932FromUtf8(typed);
  std::vector<std::string> fields;
  // The fields are read from the very bytes to be stored, so `added` holds what a later read of
  // that line will give. The checks of the input end before the lock is taken and the file
  // touched.
  for (const std::string& field : ReadFields(line)) {
    std::string pattern = text::Utf8FromCp932(field);
    if (std::string why = LikeProblem(pattern); !why.empty()) return Unusable(StoreError::BadName, pattern, why);
    fields.push_back(std::move(pattern));
  }
  if (fields.empty()) return Unusable(StoreError::BadName, typed, "ファイル名がありません");

  catalog::CatalogLock lock;
  if (Status s = LockForWriting(store, lock); !s) return s;
  std::string bytes;
  if (Status s = ReadMaskBytes(store, file, bytes); !s) return s;
  if (bytes.empty()) bytes = "1\r\n";
  if (bytes.back() != '\n' && bytes.back() != '\r') bytes += "\r\n";  // never joined to the last line
  bytes += line;
  bytes += "\r\n";
  if (Status s = ReplaceMaskFile(store, file, kModeTempFile, bytes); !s) return s;
  if (added) *added = std::move(fields);
  return Status::Ok();
}

Status RemovePattern(const catalog::CatalogStore& store, MaskFile file, std::string_view pattern, int& removed) {
  removed = 0;
  const std::string target = text::ToCp932Forms(pattern);
  catalog::CatalogLock lock;
  if (Status s = LockForWriting(store, lock); !s) return s;
  std::string bytes;
  if (Status s = ReadMaskBytes(store, file, bytes); !s) return s;
  std::string content;
  // Stored bytes are converted to UTF-8 and compared for equality, not as wildcards: removing
  // `*.TXT` leaves `A.TXT` in place.
  const int dropped = RewritePatterns(
      bytes, FirstLine(bytes), [&](std::string_view b) { return text::Utf8FromCp932(b) != target; }, content);
  // `content` may differ in layout even when nothing matched, since each pattern gets its own
  // line; returning here keeps the file as typed.
  if (dropped == 0) return Status::Ok();
  if (Status s = ReplaceMaskFile(store, file, kRemoveTempFile, content); !s) return s;
  removed = dropped;
  return Status::Ok();
}

Status SavePatternMode(const catalog::CatalogStore& store, MaskFile file, int mode) {
  if (mode < kModeAll || mode > kModeExcept) {
    return Status::Fail(StoreError::BadName, "モード " + std::to_string(mode) + " はありません (1 から 3)");
  }
  catalog::CatalogLock lock;
  if (Status s = LockForWriting(store, lock); !s) return s;
  std::string bytes;
  if (Status s = ReadMaskBytes(store, file, bytes); !s) return s;
  return ReplaceMaskFile(store, file, kModeTempFile, PatternFileWithMode(bytes, mode));
}

std::string PatternFileWithMode(std::string_view bytes, int mode) {
  std::string content;
  // `keep` accepts everything, so only the layout and the mode change: `1\r\n*.TXT,*.DOC` with
  // mode 2 becomes `2\r\n*.TXT\r\n*.DOC\r\n`. The range of `mode` is checked by SavePatternMode,
  // not here.
  RewritePatterns(bytes, std::to_string(mode), [](std::string_view) { return true; }, content);
  return content;
}

Status MaskSet::Compile(const std::vector<std::string>& patterns, MaskSet& out) {
  out = MaskSet{};
  MaskSet set;
  set.patterns_.reserve(patterns.size());
  for (const std::string& p : patterns) {
    std::optional<LikePattern> compiled = LikePattern::Compile(text::ToUpper(p));
    if (!compiled) return Unusable(StoreError::Damaged, p, LikeProblem(p));
    set.patterns_.push_back(std::move(*compiled));
  }
  out = std::move(set);
  return Status::Ok();
}

bool MaskSet::MatchesAny(std::string_view name) const {
  if (patterns_.empty()) return false;
  const std::string upper = text::ToUpper(name);
  for (const LikePattern& p : patterns_) {
    if (p.Matches(upper)) return true;
  }
  return false;
}

bool BrowserShows(int mode, const MaskSet& masks, std::string_view name) {
  // This test must come before mode 2: MatchesAny is false for an empty set, so every file would
  // be hidden.
  if (masks.empty()) return true;
  if (mode == kModeOnly) return masks.MatchesAny(name);
  if (mode == kModeExcept) return !masks.MatchesAny(name);
  return true;
}

bool DuplicateSearchChecks(int mode, const MaskSet& masks, std::string_view name) {
  if (mode == kModeOnly) return masks.MatchesAny(name);
  if (mode == kModeExcept) return !masks.MatchesAny(name);
  return true;
}

catalog::Status LoadBrowserMasks(const catalog::CatalogStore& store, int& mode, MaskSet& masks) {
  PatternList list;
  masks = MaskSet{};
  catalog::Status s = ReadPatternList(store, MaskFile::Browser, list);
  if (s) s = MaskSet::Compile(list.patterns, masks);
  // Mode and masks fall back together: after a failure `masks` is empty, because it was cleared
  // above or by Compile, and mode 1 goes with it.
  mode = s ? list.mode : kModeAll;
  return s;
}

}  // namespace vu::browse
