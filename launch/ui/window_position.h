// The launch windows keep only their position: "Left" and "Top" read at
// load, "Top" and then "Left" written at unload, in twips.
#pragma once

#include <string>

class QWidget;

namespace vu {

void RestorePosition(QWidget* w, const std::string& section, double left, double top);
void SavePosition(const QWidget* w, const std::string& section);

}  // namespace vu
