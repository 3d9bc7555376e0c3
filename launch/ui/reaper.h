// Reaps the programs the launch windows start: a timer of the application
// calls process::ReapStartedPrograms while any of them runs, so an ended
// child never stays a zombie.
#pragma once

namespace vu {

void WatchStartedPrograms();

}  // namespace vu
