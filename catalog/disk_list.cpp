/*
 * Formats sizes, places the pop-up menu and sorts disk entries for the catalog window; the three
 * functions share no state.
 */
#include "catalog/disk_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/text/code_unit_order.h"

namespace vu::catalog {

std::string SizeText(std::int64_t bytes) {
  double v = static_cast<double>(bytes) / 1024;
  const char* unit = "KB";
  if (v >= 1024) {
    v /= 1024;
    unit = "MB";
    // Drives of today: past 99,999 megabytes the text goes on in GB, then TB.
    for (const char* larger : {"GB", "TB"}) {
      // Tested in the unit reached so far: 270,553,174,016 bytes are about 258,019.6 MB, so one
      // more division gives 251.97 GB and the loop stops before TB.
      if (v < 100000) break;
      v /= 1024;
      unit = larger;
    }
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  std::string text(buf);
  return text.substr(0, 5) + unit;
}

PopupPoint PopupPosition(double last_x, double last_y, double window_left, double window_top,
                         double frame_left, double frame_top, int twips_per_pixel_x, int twips_per_pixel_y) {
  if (twips_per_pixel_x <= 0) twips_per_pixel_x = 15;
  if (twips_per_pixel_y <= 0) twips_per_pixel_y = 15;
  // The twips are added first and rounded once, then the integer division drops the part pixel:
  // 1,300 twips at 15 per pixel give 86, and x becomes 93.
  auto x = static_cast<long>(std::lround(last_x + window_left + frame_left));
  auto y = static_cast<long>(std::lround(last_y + window_top + frame_top));
  return {static_cast<int>(x / twips_per_pixel_x + 7), static_cast<int>(y / twips_per_pixel_y + 52)};
}

void SortForChoice(std::vector<DiskEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const DiskEntry& a, const DiskEntry& b) { return text::CodeUnitLess(a.Name, b.Name); });
}

}  // namespace vu::catalog
