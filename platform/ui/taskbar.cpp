#include "platform/ui/taskbar.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "platform/ui/xcb_atom.h"

namespace vu::ui {
namespace {

bool HasAtom(xcb_connection_t* c, xcb_window_t win, xcb_atom_t property, xcb_atom_t atom) {
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, win, property, XCB_ATOM_ATOM, 0, 64), nullptr);
  if (!r) return false;
  bool found = false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
  int n = xcb_get_property_value_length(r) / static_cast<int>(sizeof(xcb_atom_t));
  for (int i = 0; i < n && !found; ++i) found = atoms[i] == atom;
  std::free(r);
  return found;
}

constexpr const char* kOutOfTaskbar = "vuOutOfTaskbar";

// Sets the state each time the dialog is shown, which is before it is mapped.
class TaskbarStateKeeper : public QObject {
 public:
  explicit TaskbarStateKeeper(QWidget* dialog) : QObject(dialog), dialog_(dialog) { dialog->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == dialog_ && (e->type() == QEvent::Show || e->type() == QEvent::WinIdChange)) KeepOutOfTaskbar(dialog_);
    return QObject::eventFilter(watched, e);
  }

 private:
  QWidget* dialog_;
};

}  // namespace

void KeepDialogOutOfTaskbar(QWidget* dialog) {
  if (!dialog || KeptOutOfTaskbar(dialog)) return;
  dialog->setProperty(kOutOfTaskbar, true);
  new TaskbarStateKeeper(dialog);
}

bool KeptOutOfTaskbar(const QWidget* window) { return window && window->property(kOutOfTaskbar).toBool(); }

void KeepOutOfTaskbar(QWidget* window) {
  if (!qGuiApp || QGuiApplication::platformName() != "xcb" || !window || !window->isWindow()) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  const xcb_atom_t state = InternAtom(c, "_NET_WM_STATE");
  const xcb_atom_t skip = InternAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
  if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return;
  // A window not yet mapped carries the state in its property; a mapped one
  // asks the window manager to add it.
  // The platform window's own id: the widget keeps a stale one when the
  // native window is made again behind it.
  QWindow* handle = window->windowHandle();
  if (!handle) return;
  const xcb_window_t win = static_cast<xcb_window_t>(handle->winId());
  if (!HasAtom(c, win, state, skip)) {
    xcb_change_property(c, XCB_PROP_MODE_APPEND, win, state, XCB_ATOM_ATOM, 32, 1, &skip);
  }
  xcb_client_message_event_t ev;
  std::memset(&ev, 0, sizeof ev);
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = win;
  ev.type = state;
  ev.data.data32[0] = 1;  // add
  ev.data.data32[1] = skip;
  ev.data.data32[3] = 1;  // from an application
  xcb_send_event(c, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  xcb_flush(c);
}

}  // namespace vu::ui
