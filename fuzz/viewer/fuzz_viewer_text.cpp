// A viewed file over arbitrary bytes: a text that is not read-only saves
// without losing a character, and the saved bytes open again as the same
// encoding and line end with the same text and one more line break. The one
// exception is the ambiguity the detection accepts: code page 932 bytes
// that happen to be valid UTF-8 (a byte above 0x7F included) read as UTF-8.
#include "viewer/text_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vu::viewer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const TextFile f = DecodeText(input);
  if (f.text.find('\r') != std::string::npos) std::abort();
  if (f.read_only) return 0;
  if (LosesCharacters(f.text, f.encoding)) std::abort();
  const TextFile again = DecodeText(EncodeText(f.text, f.encoding, f.line_end));
  if (f.encoding == Encoding::Cp932 && again.encoding == Encoding::Utf8) return 0;
  if (again.read_only || again.encoding != f.encoding || again.line_end != f.line_end) std::abort();
  if (again.text != f.text + "\n") std::abort();
  return 0;
}
