// Shows the program's message boxes (platform/ui/message_box.h) as real boxes.
#pragma once

namespace vu::ui {

void InstallQtMessageBox();

}  // namespace vu::ui
