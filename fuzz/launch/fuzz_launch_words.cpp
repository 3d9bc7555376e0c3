// Command lines over arbitrary bytes: the words of any line, each quoted
// again and joined, give the same words; any text quoted is one word; and
// a line with a "%" gets a path with blanks and quotes inside one word.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "launch/command_words.h"
#include "launch/launch_command.h"

using namespace vu::launch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto words = SplitCommandLine(input);
  std::string again;
  for (const auto& w : words) again += (again.empty() ? "" : " ") + QuoteWord(w);
  if (SplitCommandLine(again) != words) std::abort();

  if (SplitCommandLine(QuoteWord(input)) != std::vector<std::string>{std::string(input)}) std::abort();

  const std::string path = "/d/a \"b\" \\\" c%.txt";
  Launch l = BuildLaunch(input, path);
  if (l.kind != LaunchKind::Command) return 0;
  if (l.words.size() != words.size()) std::abort();
  bool has_percent = false;
  for (const auto& w : words) has_percent = has_percent || w.find('%') != std::string::npos;
  int holding = 0;
  for (const auto& w : l.words) holding += w.find(path) != std::string::npos;
  if (has_percent != (holding >= 1)) std::abort();
  return 0;
}
