/*
 * Turns one command line into a call of the matching archive operation. Unlha passes it to Run,
 * which parses it, converts the names from code page 932 to UTF-8 and calls RunCommand; the
 * listing and the unmatched names travel back converted the other way. Running out of memory
 * becomes an error code at this outer edge.
 */
#include "unlha/unlha.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/text/cp932.h"
#include "unlha/add.h"
#include "unlha/archive_file.h"
#include "unlha/commands.h"
#include "unlha/extract.h"
#include "unlha/listing.h"

namespace vu::unlha {

int RunCommand(const CommandLine& cl, std::string& listing, std::vector<std::string>& unmatched,
               std::vector<MemberError>* errors) {
  unmatched.clear();
  // Adding skips the check and the opening below, so AddToArchive gets the archive name unchecked.
  if (cl.command == 'a') return AddToArchive(cl.archive, cl.directory, cl.names);
  if (cl.archive.empty() || cl.archive.back() == '/') return kErrorNoArchiveName;
  std::unique_ptr<ByteSource> src;
  int r = OpenArchive(cl.archive, src);
  if (r != kOk) return r;
  switch (cl.command) {
    case 'x': return ExtractArchive(*src, cl.directory.empty() ? "." : cl.directory, cl.names, &unmatched, errors);
    case 't': return TestArchive(*src, errors);
    case 'l': {
      std::vector<MemberInfo> members;
      r = ListArchive(*src, members);
      // Formatted even after an error, to show the members read before the broken header.
      listing = FormatListing(members);
      return r;
    }
    default: return kErrorCommand;
  }
}

namespace {

int Run(const std::string& command_line, std::string& text) {
  CommandLine cl;
  int r = ParseCommandLine(command_line, cl);
  if (r != kOk) return r;
  // Paths reach the file system in UTF-8.
  cl.archive = text::Utf8FromCp932(cl.archive);
  cl.directory = text::Utf8FromCp932(cl.directory);
  for (auto& n : cl.names) n = text::Utf8FromCp932(n);
  std::string listing;
  std::vector<std::string> unmatched;
  r = RunCommand(cl, listing, unmatched);
  for (const auto& name : unmatched) listing += name + "\n";
  text = text::Cp932FromUtf8(listing);
  return r;
}

}  // namespace
}  // namespace vu::unlha

extern "C" int Unlha(void* /*window*/, const char* command_line, char* output, unsigned long size) {
  // Outside the try, so that after a failed allocation the output still becomes an empty string.
  std::string text;
  int r;
  try {
    r = vu::unlha::Run(command_line ? command_line : "", text);
  } catch (const std::bad_alloc&) {
    r = vu::unlha::kErrorMemory;
  }
  if (output != nullptr && size > 0) {
    // One byte is kept for the NUL: a size of 10 takes at most 9 bytes of text.
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(output, text.data(), n);
    output[n] = '\0';
  }
  return r;
}
