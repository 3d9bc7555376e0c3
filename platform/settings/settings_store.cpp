#include "platform/settings/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/settings/ini_codec.h"

namespace vu::settings {

namespace {

template <typename List>
auto FindNamed(List& list, const std::string& name) {
  auto it = list.begin();
  while (it != list.end() && !SameName(it->first, name)) ++it;
  return it;
}

// The key `key` of the section `section`, compared as that section does.
template <typename List>
auto FindKey(List& entries, const std::string& section, const std::string& key) {
  auto it = entries.begin();
  while (it != entries.end() && !SameKey(section, it->first, key)) ++it;
  return it;
}

std::string DirName(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Reads a whole file. False with errno set when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      errno = err;
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// mkdir -p for the folder of the store; the folders it creates are private.
void MakeFolders(const std::string& dir) {
  struct stat st;
  if (dir.empty() || stat(dir.c_str(), &st) == 0) return;
  MakeFolders(DirName(dir));
  mkdir(dir.c_str(), 0700);
}

// Writes `data` to `path` through a temporary file in the same folder: write,
// fsync, rename, fsync of the folder. On any failure the old file is untouched
// and the temporary file is gone.
bool ReplaceFile(const std::string& path, const std::string& data, mode_t mode) {
  std::string dir = DirName(path);
  MakeFolders(dir);
  std::string tmpl = path + ".tmp-XXXXXX";
  std::unique_ptr<char[]> name(new char[tmpl.size() + 1]);
  std::memcpy(name.get(), tmpl.c_str(), tmpl.size() + 1);
  int fd = mkostemp(name.get(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  if (ok) ok = rename(name.get(), path.c_str()) == 0;
  if (!ok) {
    unlink(name.get());
    return false;
  }
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

}  // namespace

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) { Load(); }

void SettingsStore::Load() {
  std::string text;
  if (!ReadWholeFile(path_, text)) {
    // A missing file is a first start; any other failure means the file is
    // there but cannot be read, and it must never be replaced.
    if (errno != ENOENT) unreadable_ = true;
    return;
  }
  damaged_ = !ParseIni(text, sections_);
}

std::string SettingsStore::Read(const std::string& section, const std::string& key,
                                const std::string& def) const {
  auto s = FindNamed(sections_, section);
  if (s == sections_.end()) return def;
  auto e = FindKey(s->second, section, key);
  return e == s->second.end() ? def : e->second;
}

bool SettingsStore::Write(const std::string& section, const std::string& key,
                          const std::string& value) {
  auto s = FindNamed(sections_, section);
  if (s == sections_.end()) {
    sections_.emplace_back(section, Entries{});
    s = sections_.end() - 1;
  }
  auto e = FindKey(s->second, section, key);
  if (e == s->second.end())
    s->second.emplace_back(key, value);
  else
    e->second = value;
  return Save();
}

std::optional<Entries> SettingsStore::ReadSection(const std::string& section) const {
  auto s = FindNamed(sections_, section);
  if (s == sections_.end() || s->second.empty()) return std::nullopt;
  return s->second;
}

bool SettingsStore::Remove(const std::string& section, const std::string& key) {
  auto s = FindNamed(sections_, section);
  if (s == sections_.end()) return true;
  auto e = FindKey(s->second, section, key);
  if (e == s->second.end()) return true;
  s->second.erase(e);
  return Save();
}

bool SettingsStore::Save() {
  if (unreadable_) return false;
  mode_t mode = 0600;
  struct stat st;
  if (stat(path_.c_str(), &st) == 0) {
    // A file the user made read-only is left alone, even for root.
    if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) return false;
    mode = st.st_mode & 07777;
  }
  if (damaged_ && !damaged_kept_) {
    // Keep the damaged file's bytes before anything replaces it. Without that
    // copy the file is not replaced at all.
    std::string old;
    if (ReadWholeFile(path_, old)) {
      std::string kept = path_ + ".damaged";
      for (int n = 1; access(kept.c_str(), F_OK) == 0; ++n)
        kept = path_ + ".damaged." + std::to_string(n);
      if (!ReplaceFile(kept, old, mode)) return false;
    } else if (errno != ENOENT) {
      return false;
    }
    damaged_kept_ = true;
  }
  // A file reached through a link (a folder of dotfiles) is replaced where it
  // lies, so the link stays and keeps leading to the new file.
  std::string target = path_;
  struct stat link;
  if (lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char real[PATH_MAX];
    if (realpath(path_.c_str(), real)) target = real;
  }
  return ReplaceFile(target, FormatIni(sections_), mode);
}

std::string DefaultSettingsPath() {
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    std::string dir = home && home[0] == '/' ? home : "";
    if (dir.empty()) {
      if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) dir = pw->pw_dir;
    }
    base = dir + "/.config";
  }
  return base + "/Vu100/settings.ini";
}

namespace {
std::unique_ptr<SettingsStore>& StoreSlot() {
  static std::unique_ptr<SettingsStore> store;
  return store;
}
}  // namespace

SettingsStore& Store() {
  auto& slot = StoreSlot();
  if (!slot) slot = std::make_unique<SettingsStore>(DefaultSettingsPath());
  return *slot;
}

void UseStoreFile(const std::string& path) {
  StoreSlot() = std::make_unique<SettingsStore>(path);
}

}  // namespace vu::settings

namespace vu {

std::string ReadSetting(const std::string& section, const std::string& key,
                        const std::string& def) {
  return settings::Store().Read(section, key, def);
}

bool WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
  return settings::Store().Write(section, key, value);
}

std::optional<settings::Entries> ReadSectionEntries(const std::string& section) {
  return settings::Store().ReadSection(section);
}

bool RemoveSetting(const std::string& section, const std::string& key) {
  return settings::Store().Remove(section, key);
}

}  // namespace vu
