// Keeps a top-level window out of the task bar, where the window manager
// follows the desktop conventions (EWMH); elsewhere it does nothing.
#pragma once

class QWidget;

namespace vu::ui {

// Call after each show: a window that is made again loses the state.
void KeepOutOfTaskbar(QWidget* window);

// Keeps a dialog out of the task bar from its first showing on: the state is
// put on the native window before each mapping, so the window manager never
// lists it.
void KeepDialogOutOfTaskbar(QWidget* dialog);
// Whether KeepDialogOutOfTaskbar was asked for `window`.
bool KeptOutOfTaskbar(const QWidget* window);

}  // namespace vu::ui
