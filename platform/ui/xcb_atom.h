// An X11 atom by name, for the few requests that speak to the window
// manager directly.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace vu::ui {

// XCB_ATOM_NONE when the server does not answer.
inline xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  if (!r) return XCB_ATOM_NONE;
  xcb_atom_t a = r->atom;
  std::free(r);
  return a;
}

}  // namespace vu::ui
