#include "catalog/disk_edit.h"

#include <vector>

#include "platform/fs/fs.h"
#include "platform/text/cp932.h"
#include "platform/text/halfwidth.h"

namespace vu::catalog {
namespace {

using Kind = EditOutcome::Kind;

EditOutcome Refused(Notice n) { return {Kind::Refused, std::move(n)}; }

EditOutcome Failed(std::string error) {
  return {Kind::Failed, Notice{std::move(error), "エラー", ui::MsgIcon::Exclamation}};
}

EditOutcome Failed(const Status& s) { return Failed(s.error); }

}  // namespace

EditOutcome RenameDisk(const CatalogStore& store, std::string_view old_name, std::string_view typed) {
  const std::string name = text::ToHalfWidth(text::ToCp932Forms(typed));
  if (name.empty()) return Refused({"変更を中止しました", "注意", ui::MsgIcon::Critical});
  if (!IsValidDiskName(name)) return Refused(ForbiddenNameNotice());
  if (name == old_name) return {Kind::Unchanged, std::nullopt};

  std::vector<DiskEntry> entries;
  if (Status s = store.ReadDiskEntries(entries); !s) return Failed(s);
  bool found = false;
  for (const auto& e : entries) {
    if (e.Name == name) return Refused(DuplicateNameNotice());
    if (e.Name == old_name) found = true;
  }
  if (!found) return Failed(std::string(old_name) + ": 目録にありません");
  if (Status s = CheckDiskName(name); !s) return Refused(ForbiddenNameNotice());
  if (Status s = CheckDiskName(old_name); !s) return Failed(s);
  const std::string from = store.PathOf(old_name);
  const std::string to = store.PathOf(name);
  if (fs::Exists(to)) return Refused(DuplicateNameNotice());

  // The folder first: if it cannot move, the index keeps the old name.
  if (fs::FsError e = fs::RenamePath(from, to, /*overwrite=*/false); e != fs::FsError::None) {
    if (e == fs::FsError::FileExists) return Refused(DuplicateNameNotice());
    return Failed(std::string(old_name) + ": フォルダの名前を変えられません (" + fs::FsErrorText(e) + ")");
  }
  Status s = store.RewriteIndex([&](const DiskEntry& e) -> std::optional<DiskEntry> {
    if (e.Name != old_name) return e;
    DiskEntry changed = e;
    changed.Name = name;
    return changed;
  });
  if (!s) {
    (void)fs::RenamePath(to, from, /*overwrite=*/false);
    return Failed(s);
  }
  return {Kind::Done, std::nullopt};
}

EditOutcome DeleteDisk(const CatalogStore& store, std::string_view name) {
  if (Status s = store.RewriteIndex([&](const DiskEntry& e) -> std::optional<DiskEntry> {
        if (e.Name == name) return std::nullopt;
        return e;
      });
      !s) {
    return Failed(s);
  }
  if (CheckDiskName(name) && fs::Exists(store.PathOf(name))) {
    if (Status s = store.RemoveDiskFolder(name); !s) return Failed(s);
  }
  return {Kind::Done, std::nullopt};
}

EditOutcome DeleteAllDisks(const CatalogStore& store) {
  std::vector<DiskEntry> entries;
  Status read = store.ReadDiskEntries(entries);
  if (read.kind == StoreError::NotFound) {
    if (Status s = store.EnsureCatalogFiles(); !s) return Failed(s);
    return {Kind::Done, std::nullopt};
  }
  if (!read) return Failed(read);

  std::vector<std::string> kept;
  std::string first_error;
  for (const auto& e : entries) {
    if (!CheckDiskName(e.Name) || !fs::Exists(store.PathOf(e.Name))) continue;
    if (Status s = store.RemoveDiskFolder(e.Name); !s) {
      kept.push_back(e.Name);
      if (first_error.empty()) first_error = s.error;
    }
  }
  Status s = store.RewriteIndex([&](const DiskEntry& e) -> std::optional<DiskEntry> {
    for (const auto& k : kept) {
      if (k == e.Name) return e;
    }
    return std::nullopt;
  });
  if (!s) return Failed(s);
  if (!first_error.empty()) return Failed(first_error);
  return {Kind::Done, std::nullopt};
}

Notice DeleteDiskQuestion(std::string_view name) {
  return {std::string(name) + "\r　が削除されます。\r削除してもいいですか？", "タイトル削除", ui::MsgIcon::Exclamation};
}

Notice DeleteAllQuestion() {
  return {"全データが削除されます。\r削除してもいいですか？", "ファイル名取得→全部削除", ui::MsgIcon::Exclamation};
}

}  // namespace vu::catalog
