// A settings file of the test's own in a fresh temporary folder, used by
// the store for as long as the object lives.
#pragma once

#include <filesystem>
#include <string>

#include "platform/settings/settings_store.h"

namespace vu::testing {

class TempSettings {
 public:
  TempSettings() {
    char tmpl[] = "/tmp/vu-settings-XXXXXX";
    dir_ = mkdtemp(tmpl);
    settings::UseStoreFile(path());
  }
  ~TempSettings() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string path() const { return dir_ + "/settings.ini"; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace vu::testing
