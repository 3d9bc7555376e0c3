// Twips: 1440 per logical inch of the screen (15 per pixel at 96 dpi).
#pragma once

#include <QRect>

namespace vu::ui {

// Twips per pixel of the primary screen (15 when there is no screen).
double TwipsPerPixel();

int TwipsToPixels(double twips);
double PixelsToTwips(int pixels);

// A rectangle given in twips (left, top, width, height) in pixels.
QRect TwipsRect(double left, double top, double width, double height);

}  // namespace vu::ui
