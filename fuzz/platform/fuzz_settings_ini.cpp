// The settings file parser over arbitrary bytes: no crash; whatever it reads
// formats to a file that reads back whole and the same; and any section, key
// and value taken from the input survive a format and a parse unchanged.
#include "platform/settings/ini_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using vu::settings::Entries;
using vu::settings::Sections;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  Sections read;
  vu::settings::ParseIni(bytes, read);
  Sections again;
  if (!vu::settings::ParseIni(vu::settings::FormatIni(read), again) || again != read) std::abort();

  // The first two bytes give the lengths of the section and the key names.
  if (size < 2) return 0;
  std::string_view rest = bytes.substr(2);
  std::size_t section_len = std::min<std::size_t>(data[0], rest.size());
  std::string section(rest.substr(0, section_len));
  rest.remove_prefix(section_len);
  std::size_t key_len = std::min<std::size_t>(data[1], rest.size());
  std::string key(rest.substr(0, key_len));
  std::string value(rest.substr(key_len));
  Sections one = {{section, Entries{{key, value}}}};
  Sections back;
  if (!vu::settings::ParseIni(vu::settings::FormatIni(one), back) || back != one) std::abort();
  return 0;
}
