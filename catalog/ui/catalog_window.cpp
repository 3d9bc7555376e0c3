/*
 * Keeps two process-wide values: a guarded pointer to the newest catalog window, which turns null
 * when that window is deleted on close, and the callback to run on leaving.
 */
#include "catalog/ui/catalog_window.h"

#include <QPointer>

#include "catalog/ui/Main.h"

namespace vu {
namespace {

QPointer<Main>& Current() {
  static QPointer<Main> window;
  return window;
}

std::function<void()>& OnLeave() {
  static std::function<void()> f;
  return f;
}

}  // namespace

Main* ShowMain() {
  auto* w = new Main();
  w->setAttribute(Qt::WA_DeleteOnClose);
  Current() = w;
  w->Load();
  w->show();
  w->activateWindow();
  return w;
}

Main* CurrentMain() { return Current(); }

void LeaveCatalog() {
  // Emptied before the call, so a second leave does nothing and the callback may itself store a
  // new one.
  std::function<void()> f = std::move(OnLeave());
  OnLeave() = nullptr;
  if (f) f();
}

void ShowCatalogWindow(std::function<void()> on_close) {
  OnLeave() = std::move(on_close);
  ShowMain();
}

}  // namespace vu
