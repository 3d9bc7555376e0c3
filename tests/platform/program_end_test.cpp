#include "platform/ui/program_end.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <unistd.h>

namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The process ends with the code given, and what was written through a
// buffered stream, never flushed by hand, is in its file.
TEST(EndProgramTest, EndsTheProcessWithItsCodeAndWrittenStreams) {
  // Forked as it is: the child takes the file name the parent chose.
  GTEST_FLAG_SET(death_test_style, "fast");
  const auto file = std::filesystem::temp_directory_path() / ("vu_program_end_" + std::to_string(::getpid()));
  std::filesystem::remove(file);
  EXPECT_EXIT(
      {
        std::FILE* f = std::fopen(file.c_str(), "w");
        std::fputs("最後の行", f);
        std::cout << "standard output";
        vu::ui::EndProgram(3);
        std::fputs(" after the end", f);
        std::fclose(f);
        std::exit(0);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(ReadAll(file), "最後の行");
  std::filesystem::remove(file);
}

}  // namespace
