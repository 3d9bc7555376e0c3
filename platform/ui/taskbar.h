// Keeps a top-level window out of the task bar, where the window manager
// follows the desktop conventions (EWMH); elsewhere it does nothing.
#pragma once

class QWidget;

namespace vu::ui {

// Call after each show: a window that is made again loses the state.
void KeepOutOfTaskbar(QWidget* window);

}  // namespace vu::ui
