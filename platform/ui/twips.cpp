/*
 * Converts between twips and pixels with one factor, 1440 divided by the primary screen's logical
 * dpi, which is asked for again on each call.
 */
#include "platform/ui/twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace vu::ui {

double TwipsPerPixel() {
  QScreen* s = QGuiApplication::primaryScreen();
  double dpi = s ? s->logicalDotsPerInch() : 96.0;
  if (dpi <= 0) dpi = 96.0;
  return 1440.0 / dpi;
}

// At 96 dpi, 100 twips / 15 = 6.67, which rounds to 7.
int TwipsToPixels(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixel())); }

double PixelsToTwips(int pixels) { return pixels * TwipsPerPixel(); }

QRect TwipsRect(double left, double top, double width, double height) {
  return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

}  // namespace vu::ui
