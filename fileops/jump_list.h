// The registered jump directories, kept in the settings section "JampDir":
// one key per directory (with its trailing separator), value "0". Keys
// compare exactly there, so /x/Docs/ and /x/docs/ stay two rows.
#pragma once

#include <string>
#include <vector>

namespace vu::fileops {

class JumpList {
 public:
  static constexpr const char* kSection = "JampDir";
  // The directories in the order the store keeps them.
  static std::vector<std::string> Rows();
  // A directory registered already keeps its one row.
  static bool Register(const std::string& dir);
  static bool Remove(const std::string& dir);
};

}  // namespace vu::fileops
