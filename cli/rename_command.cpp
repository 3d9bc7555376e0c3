// zumora rename DISK NEW: renames a disk as the pop-up menu's
// "ディスク名変更" does, with the same checks and messages.
#include "cli/command.h"

#include "catalog/disk_edit.h"

namespace vu::cli {
namespace {

class RenameCommand : public Command {
 public:
  std::string_view name() const override { return "rename"; }
  std::string_view args() const override { return "DISK NEW"; }
  Access access() const override { return Access::Write; }
  std::string_view summary() const override { return "ディスク名を変える (索引とフォルダ)"; }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    if (args.size() != 2) return Usage(ctx, "DISK と NEW が要ります");
    catalog::EditOutcome r = catalog::RenameDisk(ctx.store, args[0], args[1]);
    if (r.notice) {
      std::string t = r.notice->text;
      for (char& c : t) {
        if (c == '\r') c = '\n';
      }
      return Fail(ctx, Shown(r.notice->title + ": ") + t);
    }
    return kExitOk;
  }
};

REGISTER_COMMAND(RenameCommand, 70);

}  // namespace
}  // namespace vu::cli
