// What the catalog window shows of the index: the size texts of the disk
// list, the order of its choice list and the place of its pop-up menu.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/records.h"

namespace vu::catalog {

// "1.390MB", "650MB", "713KB", "0.5KB", "0KB", "1023.KB": megabytes when the
// value has 1024 KB or more, otherwise kilobytes; the quotient with up to 15
// significant digits, cut to its first five characters. From 100,000 MB on
// it divides again and writes GB (270,553,174,016 bytes: "251.9GB"), then TB.
std::string SizeText(std::int64_t bytes);

// The order of the choice list, which the searches read the disks in too:
// disk names by the lists' own order (text::CompareCodeUnits), equal names
// as the index holds them.
void SortForChoice(std::vector<DiskEntry>& entries);

struct PopupPoint {
  int x = 0;
  int y = 0;
};

// The screen position in pixels of the disk pop-up menu, from the pointer
// position in the list (twips), the window's and the frame's left and top
// edges (twips) and the twips per pixel. The 7 and 52 pixels step over the
// window's border, its title and its menu bar.
PopupPoint PopupPosition(double last_x, double last_y, double window_left, double window_top,
                         double frame_left, double frame_top, int twips_per_pixel_x, int twips_per_pixel_y);

}  // namespace vu::catalog
