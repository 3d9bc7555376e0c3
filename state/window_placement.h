// The two patterns many windows share: restoring and saving a window's
// placement, and a control's font, through the settings store.
// Positions and sizes are twips; numbers are stored as decimal text,
// booleans as "True"/"False", colours as the decimal of 0x00BBGGRR.
#pragma once

#include <optional>
#include <string>

namespace vu {

enum class WindowState { Normal = 0, Minimized = 1, Maximized = 2 };

struct Placement {
  double left = 0, top = 0, height = 0, width = 0;
  WindowState state = WindowState::Normal;
};

// Reads "Left", "Top", "Height", "Width" (and "State" when `with_state`),
// each with the default of `defaults`. A stored value that is not a number
// keeps the default.
Placement ReadPlacement(const std::string& section, const Placement& defaults, bool with_state);

enum class PlacementSave {
  StateThenNormalGeometry,  // "Main", "frDataBase": State, then the normal geometry
  StateKeepGeometryUnlessNormal,  // "frmView": State; geometry only when normal
  Geometry,                 // "frmKenShow", "frmDoumei": Top, Left, Height, Width
  Position,                 // "frmRunMenu", "frmKakutyou": Top, Left
};

// `normal` is the geometry of the window in its normal state.
void WritePlacement(const std::string& section, const Placement& normal, WindowState state,
                    PlacementSave how);

struct FontSetting {
  std::string name;
  double size = 9;
  bool bold = false;
  bool italic = false;
  std::optional<long> color;  // lists only ("ForeColorL")
};

// Reads "FontName"+suffix, "FontSize"+..., "FontBold"+..., "FontItalic"+...
// (and "ForeColorL" when `current` has a colour), each defaulting to `current`.
FontSetting ReadFont(const std::string& section, const std::string& suffix, const FontSetting& current);
void WriteFont(const std::string& section, const std::string& suffix, const FontSetting& font);

// The stored forms.
std::string NumberText(double v);       // "9555", "11.25"
std::optional<double> ParseNumber(const std::string& s);
std::string BoolText(bool b);           // "True", "False"
std::optional<bool> ParseBool(const std::string& s);

}  // namespace vu
