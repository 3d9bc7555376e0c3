/*
 * Loads a small text file as UTF-8 with "\n" breaks and turns text back into bytes for saving.
 * LoadTextFile reads the bytes and DecodeText works out encoding and breaks; passing the encoding
 * and line_end it found to EncodeText keeps the file's form. The stamp taken on loading is what
 * ChangedOnDisk compares with the file at the path.
 */
#include "viewer/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text/cp932.h"
#include "platform/text/utf8.h"

namespace vu::viewer {

namespace {

// Valid UTF-8 with at least one byte above 0x7F.
bool IsUtf8Text(std::string_view bytes) {
  bool beyond_ascii = false;
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t len = 1;
    const char32_t c = DecodeUtf8At(bytes, i, len);
    if (c >= 0xDC80 && c <= 0xDCFF) return false;  // how DecodeUtf8At marks a bad byte
    beyond_ascii |= len > 1;
    i += len;
  }
  // Pure ASCII gives false, so DecodeText takes it as code page 932, with CR LF when it has no
  // break.
  return beyond_ascii;
}

LineEnd FirstLineEnd(std::string_view bytes, Encoding encoding) {
  // Searching the raw bytes works in code page 932 too, as the second byte of a character is never
  // CR or LF. A mixed file such as "a\nb\r\n" gives Lf.
  const std::size_t at = bytes.find_first_of("\r\n");
  if (at == std::string_view::npos) return encoding == Encoding::Utf8 ? LineEnd::Lf : LineEnd::CrLf;
  if (bytes[at] == '\n') return LineEnd::Lf;
  return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
}

// Every "\r\n", "\r" and "\n" of `text` as `brk`.
std::string WithBreaks(std::string_view text, std::string_view brk) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // A pair is one break: "\r\r\n" gives two, not three.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.append(brk);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string_view BreakBytes(LineEnd e) {
  switch (e) {
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Lf: return "\n";
    case LineEnd::Cr: return "\r";
  }
  return "\r\n";
}

FileStamp StampFrom(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

TextFile DecodeText(std::string_view bytes) {
  TextFile f;
  f.encoding = IsUtf8Text(bytes) ? Encoding::Utf8 : Encoding::Cp932;
  f.line_end = FirstLineEnd(bytes, f.encoding);
  if (f.encoding == Encoding::Utf8) {
    f.text = WithBreaks(bytes, "\n");
  } else {
    f.text = WithBreaks(text::Utf8FromCp932(bytes), "\n");
    // The code page has no U+FFFD of its own: it stands for bytes it lacks.
    f.read_only = f.text.find("\uFFFD") != std::string::npos;
  }
  return f;
}

std::string EncodeText(std::string_view text, Encoding encoding, LineEnd line_end) {
  std::string out = WithBreaks(text, BreakBytes(line_end));
  // Added whatever the text ends with: "a\n" with CrLf becomes "a\r\n\r\n".
  out.append(BreakBytes(line_end));
  return encoding == Encoding::Utf8 ? out : text::Cp932FromUtf8(out);
}

bool LosesCharacters(std::string_view text, Encoding encoding) {
  return encoding == Encoding::Cp932 && !text::Cp932Holds(text);
}

LoadStatus LoadTextFile(const std::string& path, TextFile& out) {
  // Non-blocking: opening a pipe must not wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return LoadStatus::CannotOpen;
  struct stat st;
  LoadStatus status = LoadStatus::Ok;
  std::string bytes;
  // Checked on the open descriptor, so the file tested is the one read even if the path is
  // replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    status = LoadStatus::CannotOpen;
  } else if (static_cast<std::uint64_t>(st.st_size) >= kMaxViewBytes) {
    status = LoadStatus::TooLarge;
  } else {
    // Reading up to the limit is enough: a file grown to it since is refused too.
    bytes.resize(kMaxViewBytes);
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        status = LoadStatus::CannotOpen;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    // A full buffer means the limit was reached; the largest file accepted has 39999 bytes.
    if (status == LoadStatus::Ok && got >= kMaxViewBytes) status = LoadStatus::TooLarge;
    if (status == LoadStatus::Ok && fstat(fd, &st) != 0) status = LoadStatus::CannotOpen;
  }
  close(fd);
  if (status != LoadStatus::Ok) return status;
  // Until here out is untouched, so a failed load leaves the caller's text as it was.
  out = DecodeText(bytes);
  out.stamp = StampFrom(st);
  return LoadStatus::Ok;
}

bool ChangedOnDisk(const std::string& path, const FileStamp& stamp) {
  struct stat st;
  // Like open, stat follows a link, so a link turned to another file shows as a change. A failing
  // stat counts as one too, whatever the cause.
  return stat(path.c_str(), &st) != 0 || !(StampFrom(st) == stamp);
}

}  // namespace vu::viewer
