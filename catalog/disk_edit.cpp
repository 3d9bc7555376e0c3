/*
 * Turns a user's rename or delete of disks into a store operation and packs the result as an
 * EditOutcome for the caller to show. Input the user can correct comes back as Refused, an error
 * of the store as Failed with its text in the notice. The question functions build the
 * confirmation texts and change nothing.
 */
#include "catalog/disk_edit.h"

#include <vector>

#include "catalog/catalog_changes.h"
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
  // `name` is already the converted form, so typing ＡＢＣ for the disk ABC ends here as Unchanged.
  if (name == old_name) return {Kind::Unchanged, std::nullopt};
  if (Status s = CheckDiskName(name); !s) return Refused(ForbiddenNameNotice());
  // The entry, the name's other owners and the folder are looked at under
  // the writers' lock, where nothing can change between the look and the change.
  Status s = RenameDiskFolder(store, old_name, name);
  // A taken name is the user's to correct, so it is Refused; other store errors are Failed.
  if (s.kind == StoreError::Exists) return Refused(DuplicateNameNotice());
  if (!s) return Failed(s);
  return {Kind::Done, std::nullopt};
}

EditOutcome DeleteDisk(const CatalogStore& store, std::string_view name) {
  if (Status s = DeleteDiskFolder(store, name); !s) return Failed(s);
  return {Kind::Done, std::nullopt};
}

EditOutcome DeleteAllDisks(const CatalogStore& store) {
  if (Status s = store.EnsureCatalogFiles(); !s) return Failed(s);
  std::vector<std::string> kept;
  if (Status s = DeleteEveryDisk(store, kept); !s) return Failed(s);
  // Other disks may already be gone at this point; the notice names just the first one kept.
  if (!kept.empty()) return Failed(kept.front() + ": フォルダの中にフォルダがあるので削除しません");
  return {Kind::Done, std::nullopt};
}

Notice DeleteDiskQuestion(std::string_view name) {
  return {std::string(name) + "\r　が削除されます。\r削除してもいいですか？", "タイトル削除", ui::MsgIcon::Exclamation};
}

Notice DeleteAllQuestion() {
  return {"全データが削除されます。\r削除してもいいですか？", "ファイル名取得→全部削除", ui::MsgIcon::Exclamation};
}

}  // namespace vu::catalog
