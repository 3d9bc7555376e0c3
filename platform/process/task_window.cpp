/*
 * Polls the X server from a Qt timer until a client window with the wanted pid turns up, then
 * sends one activation request for it. ActivateTaskWindow returns before the first look; the
 * timer's lambda shares ownership of the connection and the clock, so both live until the timer is
 * deleted.
 */
#include "platform/process/task_window.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/ui/xcb_atom.h"

namespace vu::process {

namespace {

constexpr int kPollMs = 100;

using ui::InternAtom;

// The 32-bit values of a property (windows, cardinals).
std::vector<uint32_t> Values(xcb_connection_t* c, xcb_window_t win, xcb_atom_t property, xcb_atom_t type) {
  std::vector<uint32_t> out;
  // The length 4096 counts 32-bit units, so at most 4096 values come back.
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, win, property, type, 0, 4096), nullptr);
  if (!r) return out;
  // A property that is not set is answered with format 0 and leaves the list empty.
  if (r->format == 32) {
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
    out.assign(v, v + xcb_get_property_value_length(r) / 4);
  }
  std::free(r);
  return out;
}

// A connection of its own: its events (the time stamp below) are not the
// toolkit's to read.
class Display {
 public:
  Display() {
    c_ = xcb_connect(nullptr, nullptr);
    // Even a failed xcb_connect returns an object to be disconnected, so the destructor needs no
    // check; only screen_ stays null.
    if (xcb_connection_has_error(c_)) return;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  }
  ~Display() { xcb_disconnect(c_); }
  bool ok() const { return screen_ != nullptr; }

  // A window manager that follows the desktop conventions is running.
  bool HasWindowManager() {
    xcb_atom_t check = InternAtom(c_, "_NET_SUPPORTING_WM_CHECK");
    auto w = Values(c_, screen_->root, check, XCB_ATOM_WINDOW);
    if (w.empty()) return false;
    // The root property can outlive the window manager that set it, so the window it names must
    // carry the same property pointing at itself.
    auto self = Values(c_, w[0], check, XCB_ATOM_WINDOW);
    return !self.empty() && self[0] == w[0];
  }

  xcb_window_t WindowOf(pid_t pid) {
    xcb_atom_t pid_atom = InternAtom(c_, "_NET_WM_PID");
    for (uint32_t w : Values(c_, screen_->root, InternAtom(c_, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
      auto p = Values(c_, w, pid_atom, XCB_ATOM_CARDINAL);
      if (!p.empty() && p[0] == static_cast<uint32_t>(pid)) return w;
    }
    return XCB_WINDOW_NONE;
  }

  void Activate(xcb_window_t win) {
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = win;
    ev.type = InternAtom(c_, "_NET_ACTIVE_WINDOW");
    ev.data.data32[0] = 2;  // from a pager: the user asked for it
    ev.data.data32[1] = ServerTime();
    xcb_send_event(c_, 0, screen_->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c_);
  }

 private:
  // The server's time: the stamp of a property change on a window of our own.
  xcb_timestamp_t ServerTime() {
    xcb_window_t w = xcb_generate_id(c_);
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_atom_t stamp = InternAtom(c_, "_VU_TIME_STAMP");
    // Appending zero bytes leaves the property's content alone but still raises a PropertyNotify,
    // whose time is the server's.
    xcb_change_property(c_, XCB_PROP_MODE_APPEND, w, stamp, XCB_ATOM_STRING, 8, 0, nullptr);
    // Waiting does not send buffered requests, so without this flush the loop could block forever.
    xcb_flush(c_);
    xcb_timestamp_t t = XCB_CURRENT_TIME;
    // A null event means the connection broke; the result then stays XCB_CURRENT_TIME.
    while (xcb_generic_event_t* e = xcb_wait_for_event(c_)) {
      bool done = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
      if (done) t = reinterpret_cast<xcb_property_notify_event_t*>(e)->time;
      std::free(e);
      if (done) break;
    }
    xcb_destroy_window(c_, w);
    return t;
  }

  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
};

}  // namespace

void ActivateTaskWindow(pid_t pid, int wait_ms) {
  if (pid <= 0 || !qGuiApp || QGuiApplication::platformName() != "xcb") return;
  auto display = std::make_shared<Display>();
  if (!display->ok() || !display->HasWindowManager()) return;
  auto* timer = new QTimer(qGuiApp);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  timer->setInterval(kPollMs);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, display, clock, pid, wait_ms] {
    xcb_window_t win = display->WindowOf(pid);
    if (win != XCB_WINDOW_NONE) display->Activate(win);
    // The time is checked after the look, so even a wait_ms of 0 gets one look, about 100 ms after
    // the start.
    if (win != XCB_WINDOW_NONE || clock->elapsed() > wait_ms) {
      timer->stop();
      // The timer cannot be deleted inside its own signal; its later deletion frees the lambda and
      // with it the connection.
      timer->deleteLater();
    }
  });
  timer->start();
}

}  // namespace vu::process
