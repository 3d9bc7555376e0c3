/*
 * Watches the application's events and sets the keyboard focus attribute again on a window
 * whenever a widget in it gains focus, is shown or is activated.
 */
#include "platform/ui/focus_marks.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace vu::ui {
namespace {

class FocusMarks : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t == QEvent::FocusIn || t == QEvent::Show || t == QEvent::WindowActivate) {
      if (auto* w = qobject_cast<QWidget*>(watched); w && w->window()) {
        QWidget* window = w->window();
        // Tested first so that a window is repainted only when the attribute was really missing.
        if (!window->testAttribute(Qt::WA_KeyboardFocusChange)) {
          window->setAttribute(Qt::WA_KeyboardFocusChange);
          window->update();
        }
      }
    }
    return QObject::eventFilter(watched, e);
  }
};

}  // namespace

void ShowFocusMarksAlways() {
  static FocusMarks* installed = nullptr;
  // The static pointer keeps a second call from adding another filter; a call before the
  // application exists does nothing and can be repeated.
  if (qApp && !installed) qApp->installEventFilter(installed = new FocusMarks(qApp));
}

}  // namespace vu::ui
