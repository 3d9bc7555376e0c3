// zumora tree DISK: the directory tree of one disk.
#include "cli/command.h"

namespace vu::cli {
namespace {

class TreeCommand : public Command {
 public:
  std::string_view name() const override { return "tree"; }
  std::string_view args() const override { return "DISK"; }
  std::string_view summary() const override { return "ディスクのディレクトリツリー"; }
  std::string_view details() const override {
    return "ルート (ドライブ名) から、1 段ごとに 2 文字下げて、ディレクトリ番号の順に表示します。\n";
  }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    if (args.size() != 1) return Usage(ctx, "ディスク名を 1 つ指定してください");
    catalog::DiskEntry entry;
    catalog::DirRecordReader dirs;
    int status = kExitOk;
    if (!LoadDirs(ctx, args[0], entry, dirs, status)) return status;

    // Every directory must reach the root; that also rules out cycles, so
    // the walk below ends.
    const int count = entry.DirCount + 1;
    // children[p] lists the directories directly under p, the root being 0. Directory d is record
    // d + 1, since records count from 1.
    std::vector<std::vector<int>> children(count);
    std::string path;
    // Starts past the root, which is listed under no parent. Rising d leaves each list in
    // directory-number order.
    for (int d = 1; d < count; ++d) {
      // Only the status matters here; the path text is not used.
      if (catalog::Status s = dirs.DirectoryPath(d, path); !s) return Fail(ctx, s);
      catalog::DirRecord r;
      (void)dirs.Read(d + 1, r);
      // Parent becomes an index into children, so it is checked first: with DirCount 3, a Parent
      // of 4 stops the command before anything is printed.
      if (r.Parent >= count) {
        return Fail(ctx, args[0] + "/dir.dat の " + std::to_string(d + 1) + " 件目: Parent (" +
                             std::to_string(r.Parent) + ") が DirCount を超えています");
      }
      children[r.Parent].push_back(d);
    }
    catalog::DirRecord root;
    if (catalog::Status s = dirs.Read(1, root); !s) return Fail(ctx, s);
    ctx.out << Shown(root.Name) << '\n';
    Print(ctx, dirs, children, 0, 1);
    return kExitOk;
  }

 private:
  // Prints each child of d followed by its whole subtree, then the next sibling. It has no cycle
  // check of its own and relies on Run's.
  void Print(Context& ctx, const catalog::DirRecordReader& dirs, const std::vector<std::vector<int>>& children,
             int d, int depth) {
    for (int c : children[d]) {
      catalog::DirRecord r;
      (void)dirs.Read(c + 1, r);
      ctx.out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << Shown(r.Name) << '\n';
      Print(ctx, dirs, children, c, depth + 1);
    }
  }
};

REGISTER_COMMAND(TreeCommand, 30);

}  // namespace
}  // namespace vu::cli
