// Bringing the window of a started program to the front.
//
// The window is the top-level client whose _NET_WM_PID is the program's
// pid, as the window manager lists it (_NET_CLIENT_LIST). It is asked for
// with _NET_ACTIVE_WINDOW as a pager would (source indication 2) with the
// server's current time, the one request that focus-stealing prevention
// lets through. A program takes a moment to map its window, so the look is
// repeated on a timer for `wait_ms`. Where no window manager answers
// (_NET_SUPPORTING_WM_CHECK), the platform is not X11, or no window of the
// pid appears in time, nothing happens.
#pragma once

#include <sys/types.h>

namespace vu::process {

void ActivateTaskWindow(pid_t pid, int wait_ms = 5000);

}  // namespace vu::process
