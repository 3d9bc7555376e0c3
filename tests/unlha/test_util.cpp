/*
 * Wraps the archiver's entry point, a shell and the -lh5- codec in calls that take and return
 * std::string, and makes repeatable input for them. What Lh5Pack returns can go straight to
 * Lh5Unpack, but the caller supplies the original size and CRC-16 itself. Level0 writes a member
 * without the library's own writer, so its sizes and method need not agree with its data. No state
 * is kept between calls.
 */
#include "tests/unlha/test_util.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/text/cp932.h"
#include "unlha/crc16.h"
#include "unlha/header_reader.h"
#include "unlha/member_decoder.h"

namespace vu::unlha::testing {

int Call(const std::string& command_line_utf8, std::string* output) {
  std::string line = text::Cp932FromUtf8(command_line_utf8);
  // Filled with zeros, so a call that writes nothing still gives an empty string to convert below.
  std::vector<char> out(1024);
  int r = Unlha(nullptr, line.c_str(), out.data(), static_cast<unsigned long>(out.size()));
  if (output) *output = text::Utf8FromCp932(out.data());
  return r;
}

int Shell(const std::string& command, std::string* out) {
  // The redirection binds only to the last command of a list, so a caller passing several puts
  // them in parentheses.
  FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return -1;
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) s.append(buf, n);
  int status = ::pclose(p);
  if (out) *out = s;
  // A command ended by a signal gives -1, the same as a failed popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveProgram(const std::string& name) { return Shell("command -v " + name + " >/dev/null") == 0; }

uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : data) {
    crc ^= c;
    // The subtraction gives all ones when the low bit is set and zero otherwise, so the polynomial
    // is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

std::string SampleText(size_t n) {
  std::string s;
  std::mt19937 rng(7);
  static const char* words[] = {"archive ", "member ", "header ", "window ", "huffman ", "table ", "\n"};
  for (size_t i = 0; s.size() < n; ++i) {
    s += std::to_string(i % 977) + " ";
    s += words[rng() % 7];
  }
  s.resize(n);
  return s;
}

std::string Lh5Pack(const std::string& data, Lh5Result* result, size_t piece, uint64_t stop_after) {
  std::string packed;
  size_t at = 0;
  Lh5Result res;
  bool ok = Lh5Encode(
      [&](uint8_t* p, size_t n) -> long long {
        // With 10 bytes and a piece of 4 the encoder gets at most 4, 4 and 2, and then 0 at the
        // end.
        n = std::min({n, piece, data.size() - at});
        std::memcpy(p, data.data() + at, n);
        at += n;
        return static_cast<long long>(n);
      },
      [&](const uint8_t* p, size_t n) {
        packed.append(reinterpret_cast<const char*>(p), n);
        return true;
      },
      stop_after, res);
  if (!ok) std::abort();
  if (result) *result = res;
  return packed;
}

int Lh5Unpack(const std::string& packed, size_t original_size, uint16_t crc, std::string& out) {
  MemberHeader h;
  h.method = "-lh5-";
  h.packed_size = packed.size();
  h.original_size = original_size;
  h.crc = crc;
  MemorySource src(packed.data(), packed.size());
  out.clear();
  return DecodeMember(src, h, [&](const uint8_t* p, size_t n) {
    out.append(reinterpret_cast<const char*>(p), n);
    return true;
  });
}

std::string Level0(const std::string& name, const std::string& data, const std::string& method,
                   int64_t original) {
  std::string h;
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) h += static_cast<char>(v >> (8 * i)); };
  h += method;
  put32(static_cast<uint32_t>(data.size()));
  put32(static_cast<uint32_t>(original < 0 ? data.size() : original));
  put32(0x5A210000);  // 2025-01-01
  h += '\x20';
  h += '\0';
  h += static_cast<char>(name.size());
  h += name;
  uint16_t crc = Crc16(0, data.data(), data.size());
  h += static_cast<char>(crc & 0xFF);
  h += static_cast<char>(crc >> 8);
  // Size byte and checksum cover everything from the method to the CRC but not themselves. A name
  // of 5 bytes gives 22 + 5 = 27; above 233 bytes of name the size no longer fits its byte.
  uint8_t sum = 0;
  for (char c : h) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
  return std::string(1, static_cast<char>(h.size())) + static_cast<char>(sum) + h + data;
}

}  // namespace vu::unlha::testing
