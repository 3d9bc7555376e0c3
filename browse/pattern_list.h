// The pattern lists: the disk browser's display masks (kankyo.dat) and the
// duplicate search's options (kankyo5.dat), and MaskSet, the compiled
// patterns that answer whether a name matches.
//
// The file is code page 932 with CR LF line ends. Line 1 holds the mode
// digit, blanks aside; anything else there, and a missing or empty file,
// is mode 1. Every later line holds patterns, read by the field rule
// (ReadFields), each field one pattern; the file keeps the order of adding
// and may hold a pattern twice. Inside the program patterns are UTF-8.
//
// A file whose patterns cannot all be used (LikePattern rejects one, or it
// holds bytes that are not code page 932) opens as an error naming the
// first such pattern, never as part of the list.
//
// Writers replace the whole file: a temporary file in the data directory,
// written, flushed and renamed over it, so the file is always whole. They
// hold the catalog's writers' lock (catalog_lock.h) meanwhile, since
// "56789123.tmp" is also the index's temporary file, which recovery removes;
// having the lock, a writer first removes the temporary files that a killed
// one left (RemoveStaleTemporaries).
// Their file operations go through catalog/store_ops.h.
#pragma once

#include "catalog/catalog_store.h"
#include "catalog/status.h"
#include "platform/text/like.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vu::browse {

enum class MaskFile {
  Browser,    // kankyo.dat, the display masks of the disk browser
  Duplicate,  // kankyo5.dat, the options of the duplicate search
};
const char* MaskFileName(MaskFile file);

// The modes of line 1.
inline constexpr int kModeAll = 1;     // every name
inline constexpr int kModeOnly = 2;    // only names that match a pattern
inline constexpr int kModeExcept = 3;  // every name but those that match

// The caption of a mode's option button in the file's editor ("すべて表示する",
// "これらのファイルだけ検索対象", ...); a mode outside 1 to 3 gives mode 1's.
const char* ModeCaption(MaskFile file, int mode);

inline constexpr const char* kRemoveTempFile = catalog::kIndexTempFile;  // "56789123.tmp"
inline constexpr const char* kModeTempFile = catalog::kMaskTempFile;  // "12345678.tmp"

struct PatternList {
  int mode = kModeAll;
  std::vector<std::string> patterns;  // UTF-8, in file order
};

// The fields of one line: a comma ends a field; blanks (space, tab) around
// a field are dropped; a field that begins with a double quote runs to the
// next double quote (or the end of the line) and is taken without them,
// whatever follows up to the next comma being dropped; an empty field is
// no pattern. Bytes in, bytes out: it reads code page 932 as well as UTF-8,
// since neither comma, quote nor blank is ever part of a double-byte
// character.
std::vector<std::string> ReadFields(std::string_view line);

// Why `pattern` (UTF-8) cannot be a pattern of the list, or empty when it
// can: code page 932 cannot hold it, or LikePattern rejects its upper-case
// form, the form matched.
std::string PatternProblem(std::string_view pattern);
// The wildcard part of PatternProblem alone: for a search pattern, which
// also meets the whole names of wide disks, with characters the code page
// lacks.
std::string WildcardProblem(std::string_view pattern);

// The list held by the bytes of a file. Damaged, naming the line and the
// first pattern that cannot be used; `out` is then mode 1 without patterns.
catalog::Status ParsePatternFile(std::string_view bytes, PatternList& out);

// Reads the list; a missing file is mode 1 without patterns. Writes nothing.
catalog::Status ReadPatternList(const catalog::CatalogStore& store, MaskFile file, PatternList& out);

// The editor's opening: ReadPatternList, and a missing or empty file
// becomes the single line "1".
catalog::Status OpenPatternList(const catalog::CatalogStore& store, MaskFile file, PatternList& out);

// Appends `typed` as a new last line, exactly as typed (through
// "12345678.tmp"); a file without its mode line gets "1" first. Refused
// (BadName, file unchanged) when it holds a line end, gives no field, or a
// field has a PatternProblem. `added` gets the patterns the line reads as.
catalog::Status AppendPattern(const catalog::CatalogStore& store, MaskFile file, std::string_view typed,
                              std::vector<std::string>* added = nullptr);

// Removes, through "56789123.tmp", every pattern equal to `pattern` and
// every line equal to it whole (a line typed with commas or quotes), keeping
// the mode line; the other patterns are written one a line. `removed`
// counts what went; when nothing matches, nothing is written.
catalog::Status RemovePattern(const catalog::CatalogStore& store, MaskFile file, std::string_view pattern,
                              int& removed);

// Writes `mode` (1 to 3, else BadName) as line 1 and the file's patterns
// one a line after it, through "12345678.tmp".
catalog::Status SavePatternMode(const catalog::CatalogStore& store, MaskFile file, int mode);

// What SavePatternMode writes for a file of `bytes`: each field on a line
// of its own, quoted where it would not read back as itself otherwise, so
// the file reads as the same patterns; bytes that are not code page 932
// are kept as they are.
std::string PatternFileWithMode(std::string_view bytes, int mode);

// Patterns compiled once, in upper case; a name matches when its upper-case
// form fits any of them. It knows nothing of modes: each caller applies its
// own (BrowserShows, DuplicateSearchChecks).
class MaskSet {
 public:
  MaskSet() = default;

  // Damaged, naming the first pattern LikePattern rejects (a list read by
  // ReadPatternList has none); `out` is then empty.
  static catalog::Status Compile(const std::vector<std::string>& patterns, MaskSet& out);

  bool empty() const { return patterns_.empty(); }
  std::size_t size() const { return patterns_.size(); }
  bool MatchesAny(std::string_view name) const;

 private:
  std::vector<LikePattern> patterns_;
};

// The disk browser lists a file: mode 2 only matching names, mode 3 all
// but those; with no patterns both modes list every file.
bool BrowserShows(int mode, const MaskSet& masks, std::string_view name);

// The display masks as the browser applies them: kankyo.dat read and its
// patterns compiled. On failure `mode` is 1 and `masks` empty.
catalog::Status LoadBrowserMasks(const catalog::CatalogStore& store, int& mode, MaskSet& masks);

// The duplicate search checks a name: mode 2 only matching names (with no
// patterns, none), mode 3 all but those.
bool DuplicateSearchChecks(int mode, const MaskSet& masks, std::string_view name);

}  // namespace vu::browse
