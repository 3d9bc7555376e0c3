// A control's font (and a list's text colour) to and from the form the
// settings store keeps, for the windows that restore and save them.
#pragma once

#include "state/window_placement.h"

class QWidget;

namespace vu {

// The control's font; with its text colour when `with_color`.
FontSetting FontOf(const QWidget& w, bool with_color);

// Name, size, bold and italic, and the text colour when the setting has one.
void ApplyFont(QWidget& w, const FontSetting& f);

// Restores "FontName"+suffix ... of `section` onto the control.
void RestoreFont(QWidget& w, const std::string& section, const std::string& suffix, bool with_color);

}  // namespace vu
