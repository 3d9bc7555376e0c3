// Copies one entry (a folder tree or a file) with CopyJob, stepping it to
// the end as the progress window's timer does.
//
//   copy_bench SOURCE_DIR ENTRY DEST_DIR
#include <cstdio>
#include <string>

#include "fileops/jobs.h"
#include "platform/fs/fs.h"
#include "platform/fs/path.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: copy_bench SOURCE_DIR ENTRY DEST_DIR\n");
    return 2;
  }
  std::string entry = argv[2];
  if (vu::fs::IsDirectory(vu::JoinPath(argv[1], entry))) entry = " <" + entry + ">";
  vu::fileops::CopyJob job(vu::fileops::RealFs(), argv[1], {entry}, argv[3]);
  while (job.Step()) {
  }
  for (const auto& n : job.notices()) std::fprintf(stderr, "%s\n", n.c_str());
  return job.results()[0].outcome == vu::fileops::EntryOutcome::Done ? 0 : 1;
}
