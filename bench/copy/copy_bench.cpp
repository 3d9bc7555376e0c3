// Copies one entry (a folder tree or a file) with CopyJob, stepping it to
// the end as the progress window's timer does; with --no-totals, the same
// copy without the walk that counts what lies ahead (the tree copy alone),
// to show what that walk costs.
//
//   copy_bench [--no-totals] SOURCE_DIR ENTRY DEST_DIR
#include <cstdio>
#include <string>

#include "fileops/jobs.h"
#include "fileops/tree_ops.h"
#include "platform/fs/fs.h"
#include "platform/fs/path.h"

int main(int argc, char** argv) {
  const bool no_totals = argc == 5 && std::string(argv[1]) == "--no-totals";
  if (argc != 4 && !no_totals) {
    std::fprintf(stderr, "usage: copy_bench [--no-totals] SOURCE_DIR ENTRY DEST_DIR\n");
    return 2;
  }
  char** arg = argv + (no_totals ? 2 : 1);
  const std::string source_dir = arg[0], name = arg[1], dest_dir = arg[2];
  if (no_totals) {
    vu::fileops::TreeCopy copy(vu::fileops::RealFs(), vu::JoinPath(source_dir, name),
                               vu::JoinPath(dest_dir, name), vu::fileops::kSliceBytes);
    while (copy.Step()) {
    }
    return copy.report().whole() ? 0 : 1;
  }
  std::string entry = name;
  if (vu::fs::IsDirectory(vu::JoinPath(source_dir, entry))) entry = " <" + entry + ">";
  vu::fileops::CopyJob job(vu::fileops::RealFs(), source_dir, {entry}, dest_dir);
  while (job.Step()) {
  }
  for (const auto& n : job.notices()) std::fprintf(stderr, "%s\n", n.c_str());
  return job.results()[0].outcome == vu::fileops::EntryOutcome::Done ? 0 : 1;
}
