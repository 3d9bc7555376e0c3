// Entry point of the window tests: one QApplication for the whole run.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/ui/focus_marks.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // As the program does: the windows keep their focus marks.
  vu::ui::ShowFocusMarksAlways();
  return RUN_ALL_TESTS();
}
