/*
 * Carries font and text colour between a widget and a FontSetting; RestoreFont passes the widget's
 * present look to ReadFont and applies the result.
 */
#include "state/ui/control_font.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace vu {
namespace {

// The stored colour is 0x00BBGGRR.
long ColorValue(const QColor& c) { return (long{c.blue()} << 16) | (long{c.green()} << 8) | long{c.red()}; }

// Red is the low byte: 0x0080FF gives red 255, green 128, blue 0.
QColor ColorOf(long v) { return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF)); }

}  // namespace

FontSetting FontOf(const QWidget& w, bool with_color) {
  const QFont& f = w.font();
  // A font sized in pixels has a point size of -1; 9 is used then.
  FontSetting s{f.family().toStdString(), f.pointSizeF() > 0 ? f.pointSizeF() : 9, f.bold(), f.italic(), std::nullopt};
  if (with_color) s.color = ColorValue(w.palette().color(QPalette::Text));
  return s;
}

void ApplyFont(QWidget& w, const FontSetting& s) {
  // An empty name or a size not above 0 leaves the widget's own.
  QFont f = w.font();
  if (!s.name.empty()) f.setFamily(QString::fromStdString(s.name));
  if (s.size > 0) f.setPointSizeF(s.size);
  f.setBold(s.bold);
  f.setItalic(s.italic);
  w.setFont(f);
  if (s.color) {
    QPalette p = w.palette();
    p.setColor(QPalette::Text, ColorOf(*s.color));
    w.setPalette(p);
  }
}

void RestoreFont(QWidget& w, const std::string& section, const std::string& suffix, bool with_color) {
  ApplyFont(w, ReadFont(section, suffix, FontOf(w, with_color)));
}

}  // namespace vu
