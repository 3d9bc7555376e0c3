#include "tests/unlha/test_util.h"

#include <cstdio>
#include <random>
#include <vector>

#include "platform/text/cp932.h"

namespace vu::unlha::testing {

int Call(const std::string& command_line_utf8) {
  std::string line = text::Cp932FromUtf8(command_line_utf8);
  std::vector<char> out(1024);
  return Unlha(nullptr, line.c_str(), out.data(), static_cast<unsigned long>(out.size()));
}

int Shell(const std::string& command, std::string* out) {
  FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return -1;
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) s.append(buf, n);
  int status = ::pclose(p);
  if (out) *out = s;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveProgram(const std::string& name) { return Shell("command -v " + name + " >/dev/null") == 0; }

uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : data) {
    crc ^= c;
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

}  // namespace vu::unlha::testing
