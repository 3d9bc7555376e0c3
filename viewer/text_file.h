// The viewer's text file: read whole when it is small enough, decoded from
// the encoding it was written in, and written back in that encoding with
// its kind of line end.
//
// A file is UTF-8 when it is valid UTF-8 and holds at least one byte above
// 0x7F (code page 932 text is almost never valid UTF-8); every other file is
// code page 932. Bytes that are valid in neither make the text read-only:
// they would come back as other bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vu::viewer {

// A file of this many bytes or more is not shown.
inline constexpr std::size_t kMaxViewBytes = 40000;

enum class Encoding { Cp932, Utf8 };
enum class LineEnd { CrLf, Lf, Cr };

// What the file was when it was read, to tell whether it changed since.
struct FileStamp {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

struct TextFile {
  std::string text;  // UTF-8; each line break, whatever the file had, is "\n"
  Encoding encoding = Encoding::Cp932;
  LineEnd line_end = LineEnd::CrLf;  // the file's first line break is the one saved
  bool read_only = false;            // bytes valid in neither encoding
  FileStamp stamp;
};

// Decodes file bytes. The line end is the first break in the bytes; with
// none, CR LF for code page 932 and LF for UTF-8.
TextFile DecodeText(std::string_view bytes);

// The bytes a save writes: every line break of `text` ("\n", "\r\n" or "\r")
// as `line_end`, in `encoding`, followed by one more `line_end`. In code
// page 932 a character the code page lacks becomes "?".
std::string EncodeText(std::string_view text, Encoding encoding, LineEnd line_end);

// True when saving `text` in `encoding` would write some character as "?".
bool LosesCharacters(std::string_view text, Encoding encoding);

enum class LoadStatus { Ok, TooLarge, CannotOpen };

// Reads `path` (a link is followed): CannotOpen for a file that is gone, not
// readable or not a regular file (a pipe, a device: never waited on),
// TooLarge once kMaxViewBytes bytes are there (no more is read).
LoadStatus LoadTextFile(const std::string& path, TextFile& out);

// True when the file at `path` is gone or differs from `stamp` in device,
// inode, size or modification time.
bool ChangedOnDisk(const std::string& path, const FileStamp& stamp);

}  // namespace vu::viewer
