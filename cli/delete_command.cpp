// zumora delete DISK: drops a disk from the index and removes its folder,
// as the pop-up menu's "削除" does once it is answered with Yes.
#include "cli/command.h"

#include "catalog/disk_edit.h"

namespace vu::cli {
namespace {

class DeleteCommand : public Command {
 public:
  std::string_view name() const override { return "delete"; }
  std::string_view args() const override { return "DISK"; }
  Access access() const override { return Access::Write; }
  std::string_view summary() const override { return "ディスクを目録から削除する (確認はしません)"; }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    if (args.size() != 1) return Usage(ctx, "DISK が要ります");
    // Only the index is asked: an entry whose name is no folder (from a
    // damaged index) can still be dropped; DeleteDisk then opens no folder.
    catalog::DiskEntry entry;
    if (catalog::Status s = ctx.store.FindDiskEntry(args[0], entry); !s) return Fail(ctx, s);
    catalog::EditOutcome r = catalog::DeleteDisk(ctx.store, args[0]);
    if (r.notice) return Fail(ctx, Shown(r.notice->text));
    return kExitOk;
  }
};

REGISTER_COMMAND(DeleteCommand, 80);

}  // namespace
}  // namespace vu::cli
