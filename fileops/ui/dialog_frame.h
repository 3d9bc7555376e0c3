// The frame every file command dialog sets up the same way: its name, its
// caption, its size and place in twips, a fixed or sizable border without
// minimize and maximize boxes unless sizable, and whether the task bar shows
// it.
#pragma once

class QDialog;

namespace vu {

struct DialogFrame {
  const char* name;
  const char* caption;
  double width, height, left, top;  // twips
  bool sizable = false;
  bool in_taskbar = false;
};

void SetUpDialogFrame(QDialog* dialog, const DialogFrame& frame);

}  // namespace vu
