// A keyboard-driven program shows where the keys go at all times: every
// window stays in the focus state the styles read before they draw the
// focus mark and a list's current row. Qt leaves that state when the focus
// moves for any reason other than Tab, and when a window is shown again.
#pragma once

namespace vu::ui {

// Installs the watcher on the application; call once after it is made.
void ShowFocusMarksAlways();

}  // namespace vu::ui
