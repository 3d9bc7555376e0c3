/*
 * Forwards each call of the file commands to its vu::fs function and returns that function's
 * result unchanged. It also keeps the pointer that decides which port CommandFs hands out.
 */
#include "fileops/fs_port.h"

namespace vu::fileops {

using fs::FsError;

FsError FsPort::Lstat(const std::string& path, fs::Node& out) { return fs::LstatNode(path, out); }
FsError FsPort::Stat(const std::string& path, fs::Node& out) { return fs::StatNode(path, out); }
FsError FsPort::List(const std::string& dir, std::vector<fs::Node>& out) {
  return fs::ListNodes(dir, out);
}
FsError FsPort::ListKinds(const std::string& dir, const fs::FolderRef& in,
                          std::vector<fs::Node>& out, fs::FolderRef& kept) {
  return fs::ListKinds(dir, in, out, kept);
}
FsError FsPort::OpenCopy(const std::string& from, const std::string& to, bool overwrite,
                         bool name_free, const fs::CopyFolders& in,
                         std::unique_ptr<fs::FileCopy>& out, fs::CopyRefusal& why) {
  // The staging mode comes from the port object, not the caller, so a derived port can change it
  // for all its copies.
  return fs::FileCopy::Open(from, to, overwrite, out, &why, staging_, name_free, in);
}
FsError FsPort::CopyStep(fs::FileCopy& copy, std::uint64_t max_bytes, bool& done) {
  return copy.Step(max_bytes, done);
}
FsError FsPort::FinishCopy(fs::FileCopy& copy) { return copy.Finish(); }
FsError FsPort::FinishCopyAside(fs::FileCopy& copy, std::string& tmp) { return copy.FinishAside(tmp); }
FsError FsPort::CopyLink(const std::string& from, const std::string& to) {
  return fs::CopyLink(from, to);
}
FsError FsPort::MakeDir(const std::string& path, const fs::FolderRef& in) {
  return fs::MakePrivateDirectory(path, in);
}
FsError FsPort::FinishDir(const std::string& from, const std::string& to,
                          const fs::CopyFolders& open) {
  return fs::CopyFolderAttributes(from, to, open);
}
FsError FsPort::Rename(const std::string& from, const std::string& to, bool& cross_device) {
  // Rename and Replace differ in what they do with an existing target: this one goes to RenameNew,
  // the other asks for overwriting.
  return fs::RenameNew(from, to, cross_device);
}
FsError FsPort::Replace(const std::string& from, const std::string& to) {
  return fs::RenamePath(from, to, /*overwrite=*/true);
}
FsError FsPort::Exchange(const std::string& a, const std::string& b) { return fs::ExchangePaths(a, b); }
FsError FsPort::DeleteFile(const std::string& path) { return fs::DeleteFile(path); }
FsError FsPort::RemoveDir(const std::string& path) { return fs::RemoveDirectory(path); }
FsError FsPort::Sync(const std::string& path) { return fs::SyncFileSystem(path); }
FsError FsPort::GetAttributes(const std::string& path, unsigned& attributes) {
  return fs::GetAttributes(path, attributes);
}
FsError FsPort::SetAttributes(const std::string& path, unsigned attributes) {
  return fs::SetAttributes(path, attributes);
}
FsError FsPort::MakeDirectory(const std::string& path) { return fs::MakeDirectory(path); }

FsPort& RealFs() {
  // Built on the first call and kept until the program ends, so the reference stays valid.
  static FsPort real;
  return real;
}

namespace {
// Not owned: whoever sets a port keeps it alive until another, or nullptr, takes its place.
FsPort* g_command_fs = nullptr;
}

// The choice is made at each call, so a reference fetched before SetCommandFs still leads to the
// earlier port.
FsPort& CommandFs() { return g_command_fs ? *g_command_fs : RealFs(); }
void SetCommandFs(FsPort* fs) { g_command_fs = fs; }

}  // namespace vu::fileops
