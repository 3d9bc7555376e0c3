// zumora dump DISK: the index entry and every record of a disk, decoded, with
// every problem found marked in place, for looking into a damaged catalog.
#include "cli/command.h"

namespace vu::cli {
namespace {

// Prints what the catalog stores for one disk and goes on past damage: Run writes the index entry,
// then hands the two record readers to DumpDirs and DumpFiles, and lastly has DumpWide show
// wide.dat. Each finding goes through Problem, which prints it where it was met and adds to
// problems_. That count, shared by all the steps, decides the exit status at the end, so a new
// check must report through Problem to be counted.
class DumpCommand : public Command {
 public:
  std::string_view name() const override { return "dump"; }
  std::string_view args() const override { return "DISK"; }
  std::string_view summary() const override { return "索引の項目と全レコードを解読して表示 (破損の調査用)"; }
  std::string_view details() const override {
    return "dir.dat と file.dat の全レコードを、壊れていても読める限り表示します。\n"
           "wide.dat のあるディスクは、その後に wide.dat の全フォルダと全ファイルを表示します。\n"
           "見つけた問題は \"! \" で始まる行でその場に示し、1 つでもあれば終了コード 1 で終わります。\n";
  }

  int Run(const std::vector<std::string>& args, Context& ctx) override {
    if (args.size() != 1) return Usage(ctx, "ディスク名を 1 つ指定してください");
    const std::string& disk = args[0];
    catalog::DiskEntry e;
    int status = kExitOk;
    // AsStored keeps the index's own counts, since the checks below compare exactly these with the
    // records. Without an entry there is nothing to compare, so this is the one failure that ends
    // the dump early.
    if (!LoadDisk(ctx, disk, e, status, catalog::Records::AsStored)) return status;
    problems_ = 0;
    std::ostream& out = ctx.out;
    out << "[filebase.dat]\n"
        << "Name\t" << Shown(e.Name) << "\nDirCount\t" << e.DirCount << "\nFileCount\t" << e.FileCount
        << "\nTotalBytes\t" << e.TotalBytes << "\nFreeBytes\t" << e.FreeBytes << "\nGenre\t" << Shown(e.Genre)
        << "\nDate\t" << Shown(e.Date) << "\n";

    catalog::DirRecordReader dirs;
    out << "\n[dir.dat]\n";
    if (catalog::Status s = dirs.Open(ctx.store, disk, catalog::Records::AsStored); !s) {
      // A file that cannot be opened is one more finding, and the later sections are still
      // printed.
      Problem(out, s.error);
    } else {
      DumpDirs(out, e, dirs);
    }

    catalog::FileRecordReader files;
    out << "\n[file.dat]\n";
    if (catalog::Status s = files.Open(ctx.store, disk, catalog::Records::AsStored); !s) {
      Problem(out, s.error);
    } else {
      DumpFiles(out, e, dirs, files);
    }
    DumpWide(out, ctx.store, e);
    // The "! " lines went to `out` among the records; only this total goes to the error stream.
    if (problems_ > 0) return Fail(ctx, std::to_string(problems_) + " 件の問題があります");
    return kExitOk;
  }

 private:
  void Problem(std::ostream& out, const std::string& text) {
    out << "! " << Shown(text) << '\n';
    ++problems_;
  }

  void DumpDirs(std::ostream& out, const catalog::DiskEntry& e, const catalog::DirRecordReader& dirs) {
    out << "records\t" << dirs.count() << '\n';
    // DirCount leaves out the root, hence the + 1 throughout: DirCount 3 means 4 records,
    // directories 0 to 3. Only one of the two findings is given, the upper limit first.
    if (e.DirCount + 1 > catalog::kMaxDirRecords) {
      Problem(out, "DirCount " + std::to_string(e.DirCount) + " は 1 ディスクの上限 " +
                       std::to_string(catalog::kMaxDirRecords - 1) + " を超えています (先頭の " +
                       std::to_string(catalog::kMaxDirRecords) + " 件だけを読みます)");
    } else if (dirs.count() < e.DirCount + 1) {
      Problem(out, "DirCount " + std::to_string(e.DirCount) + " ならルートと合わせて " + std::to_string(e.DirCount + 1) +
                       " 件あるはずです");
    }
    out << "#\tdir\tName\tNameLen\tLastFile\tParent\tpath\tfiles\n";
    catalog::DirRecord r;
    std::string path;
    for (int n = 1; n <= dirs.count(); ++n) {
      // An unreadable record still gets its two numbers, so the rows keep their places, and the
      // walk goes on with the next one.
      if (catalog::Status s = dirs.Read(n, r); !s) {
        out << n << '\t' << n - 1 << '\n';
        Problem(out, s.error);
        continue;
      }
      out << n << '\t' << n - 1 << '\t' << Shown(r.Name) << '\t' << r.NameLen << '\t' << r.LastFile << '\t'
          << r.Parent << '\t';
      // Records count from 1 and directories from 0, so record n is directory n - 1. Both statuses
      // are kept until the row is finished; a "?" stands in the column meanwhile.
      catalog::Status ps = dirs.DirectoryPath(n - 1, path);
      out << (ps ? Shown(path) : "?") << '\t';
      int first = 0, last = 0;
      catalog::Status rs = dirs.FileRange(n - 1, e.FileCount, first, last);
      if (rs) {
        // A last below first is a directory without files, shown as "-"; first 4 and last 9 give
        // "4-9".
        out << (last < first ? "-" : std::to_string(first) + "-" + std::to_string(last));
      } else {
        out << '?';
      }
      if (n > e.DirCount + 1) out << "\t(DirCount より後: 使われません)";
      out << '\n';
      // Reported only after the row's newline, so that a "! " line never cuts a row in two.
      if (!ps) Problem(out, ps.error);
      if (!rs) Problem(out, rs.error);
    }
    // The last directory in use must end at the last file. The test for more than 0 keeps an empty
    // dir.dat from being read when DirCount is -1, where the first test alone would pass. A failed
    // read adds nothing here, because the loop above has already reported it.
    if (dirs.count() >= e.DirCount + 1 && dirs.count() > 0) {
      catalog::DirRecord lastdir;
      if (dirs.Read(e.DirCount + 1, lastdir) && lastdir.LastFile != e.FileCount) {
        Problem(out, "最後のディレクトリの LastFile (" + std::to_string(lastdir.LastFile) + ") が FileCount (" +
                         std::to_string(e.FileCount) + ") と違います");
      }
    }
  }

  // For each valid file record, the directory whose LastFile range holds it
  // (-1 where the ranges are damaged).
  static std::vector<int> Owners(const catalog::DirRecordReader& dirs, int dir_count, int file_count) {
    // One slot more than there are files, as records count from 1 and slot 0 stays unused. Ranges
    // 1-3 and 4-5 give owners 0, 0, 0, 1, 1 in slots 1 to 5.
    std::vector<int> owner(static_cast<std::size_t>(file_count) + 1, -1);
    int first = 0, last = 0;
    for (int d = 0; d <= dir_count && d < dirs.count(); ++d) {
      // The first bad range ends the walk, so files of the directories after it keep -1 as well.
      if (!dirs.FileRange(d, file_count, first, last)) break;
      for (int n = first; n <= last; ++n) owner[static_cast<std::size_t>(n)] = d;
    }
    return owner;
  }

  void DumpFiles(std::ostream& out, const catalog::DiskEntry& e, const catalog::DirRecordReader& dirs,
                 catalog::FileRecordReader& files) {
    out << "records\t" << files.count() << '\n';
    if (files.count() < e.FileCount) {
      Problem(out, "FileCount " + std::to_string(e.FileCount) + " に対して " + std::to_string(files.count()) +
                       " 件しかありません");
    }
    out << "#\tName\tNameLen\tTitle\tTitleLen\tDate\tDirNo\tSize\n";
    const std::vector<int> owner = Owners(dirs, e.DirCount, e.FileCount);
    catalog::FileRecord r;
    for (int n = 1; n <= files.count(); ++n) {
      if (catalog::Status s = files.Read(n, r); !s) {
        out << n << '\n';
        Problem(out, s.error);
        continue;
      }
      out << n << '\t' << Shown(r.Name) << '\t' << r.NameLen << '\t' << Shown(r.Title) << '\t' << r.TitleLen << '\t'
          << Shown(r.Date) << '\t' << r.DirNo << '\t' << r.Size;
      // Records past FileCount are shown but not checked: `owner` has no slot for them, so the
      // skip below also keeps its index in range.
      const bool stale = n > e.FileCount;
      if (stale) out << "\t(FileCount より後: 使われません)";
      out << '\n';
      if (stale) continue;
      // DirCount itself is a valid number, as 0 is the root. A number out of range is reported
      // once and not compared with the owner too.
      if (r.DirNo < 0 || r.DirNo > e.DirCount) {
        Problem(out, "DirNo (" + std::to_string(r.DirNo) + ") が 0〜" + std::to_string(e.DirCount) + " の範囲外です");
        continue;
      }
      const int d = owner[static_cast<std::size_t>(n)];
      // With -1 the owner is unknown, and DirNo cannot be held against it.
      if (d >= 0 && d != r.DirNo) {
        Problem(out, "DirNo (" + std::to_string(r.DirNo) + ") が LastFile から決まるディレクトリ (" +
                         std::to_string(d) + ") と違います");
      }
    }
  }

  // The whole disk as wide.dat holds it, when the disk has one.
  void DumpWide(std::ostream& out, const catalog::CatalogStore& store, const catalog::DiskEntry& e) {
    std::shared_ptr<const catalog::OpenedWide> wide;
    catalog::Status s = catalog::OpenWideDisk(store, e.Name, wide, &e);
    if (!s) {
      out << "\n[" << catalog::kWideFile << "]\n";
      Problem(out, s.error);
      return;
    }
    // A good status with a null pointer means the disk has no wide.dat, so not even the heading is
    // printed.
    if (!wide) return;
    const catalog::WideView& v = wide->view;
    // The view counts the root among its directories; one is taken off so the figure compares
    // directly with the DirCount of the index.
    out << "\n[" << catalog::kWideFile << "]\n"
        << "Version\t" << v.version() << "\nDirCount\t" << v.dir_count() - 1 << "\nFileCount\t"
        << v.file_count() << "\nTotalBytes\t" << v.total_bytes() << "\nFreeBytes\t" << v.free_bytes() << '\n';
    out << "#\tdir\tName\tLastFile\tParent\n";
    for (int n = 0; n < v.dir_count(); ++n) {
      out << n + 1 << '\t' << n << '\t' << Shown(v.DirName(n)) << '\t' << v.LastFile(n) << '\t' << v.Parent(n)
          << '\n';
    }
    out << "#\tName\tTitle\tDate\tDirNo\tSize\n";
    for (int n = 1; n <= v.file_count(); ++n) {
      out << n << '\t' << Shown(v.FileName(n)) << '\t' << Shown(v.FileTitle(n)) << '\t' << Shown(v.FileDate(n))
          << '\t' << v.DirNo(n) << '\t' << v.Size(n) << '\n';
    }
  }

  // Set to 0 at the start of each Run's output, so a reused object does not carry over old
  // findings.
  int problems_ = 0;
};

REGISTER_COMMAND(DumpCommand, 50);

}  // namespace
}  // namespace vu::cli
