/*
 * Ends the process early unless the clipboard needs Qt's teardown.
 */
#include "platform/ui/program_end.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace vu::ui {

int EndProgram(int code) {
  if (!QGuiApplication::instance()) return code;
  if (const QClipboard* c = QGuiApplication::clipboard(); c->ownsClipboard() || c->ownsSelection()) return code;
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // Runs no destructors or exit handlers, hence the flushes before it.
  std::_Exit(code);
}

}  // namespace vu::ui
