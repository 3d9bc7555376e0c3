// The per-user settings store behind ReadSetting, WriteSetting,
// ReadSectionEntries and RemoveSetting.
//
// One INI file in UTF-8 ($XDG_CONFIG_HOME/Vu100/settings.ini, ~/.config when
// unset). Sections and keys keep the order in which they were first written;
// any text round-trips as key or value (what INI cannot hold is escaped).
// Each write replaces the file atomically (temporary file, flush, rename), so a
// failed write leaves the old file whole. A damaged file reads as far as it
// can; before it is first replaced it is kept beside the new one as
// "settings.ini.damaged". An unreadable or read-only file leaves the program
// working from the values in memory.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vu::settings {

using Entries = std::vector<std::pair<std::string, std::string>>;

class SettingsStore {
 public:
  explicit SettingsStore(std::string path);

  std::string Read(const std::string& section, const std::string& key,
                   const std::string& def) const;
  // False when the file could not be written; the value is kept in memory.
  bool Write(const std::string& section, const std::string& key, const std::string& value);
  // nullopt when the section does not exist or is empty.
  std::optional<Entries> ReadSection(const std::string& section) const;
  bool Remove(const std::string& section, const std::string& key);

  const std::string& path() const { return path_; }
  // True when the file on disk could not be parsed completely.
  bool damaged() const { return damaged_; }

 private:
  void Load();
  bool Save();

  std::string path_;
  std::vector<std::pair<std::string, Entries>> sections_;
  bool damaged_ = false;
  bool damaged_kept_ = false;
  // The file exists but could not be read: it is never replaced.
  bool unreadable_ = false;
};

// The file of this user: $XDG_CONFIG_HOME/Vu100/settings.ini.
std::string DefaultSettingsPath();

// The store the program uses; tests point it at a file of their own.
SettingsStore& Store();
void UseStoreFile(const std::string& path);

}  // namespace vu::settings

namespace vu {

std::string ReadSetting(const std::string& section, const std::string& key,
                        const std::string& def);
bool WriteSetting(const std::string& section, const std::string& key, const std::string& value);
std::optional<settings::Entries> ReadSectionEntries(const std::string& section);
bool RemoveSetting(const std::string& section, const std::string& key);

}  // namespace vu
