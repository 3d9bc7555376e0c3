#pragma once

#include "fileops/jobs.h"

namespace vu::fileops::testing {

// Steps a job to its end, as the progress window's timer does.
inline void RunToEnd(Job& job) {
  for (int guard = 0; guard < 1000000 && job.Step(); ++guard) {
  }
}

}  // namespace vu::fileops::testing
