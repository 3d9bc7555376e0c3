// The roads from lower windows to the windows above them: the catalog
// window's handlers for the disk browser, the searches and the duplicate
// search's options. main installs them before the first window opens, and
// the tests that drive those roads install the same ones.
#pragma once

namespace vu {

void InstallWindowHandlers();

}  // namespace vu
