/*
 * Converts window geometry and font attributes to and from the text kept in the settings store.
 * The readers pass the caller's value, formatted as text, as the fallback of ReadSetting, parse
 * what comes back, and return to the caller's value where a number or flag does not parse. The
 * writers use the same formatters, so their output is in the form the parsers expect. No state is
 * held here: the section, and for fonts a key suffix, select the entries.
 */
#include "state/window_placement.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/settings/settings_store.h"

namespace vu {

std::string NumberText(double v) {
  char buf[32];
  // Below 1e15 a whole number fits buf easily. Infinity fails the bound and NaN the comparison, so
  // both take the other branch.
  if (std::floor(v) == v && std::fabs(v) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
  } else {
    // Single precision, as the values were kept.
    std::snprintf(buf, sizeof buf, "%.7g", v);
  }
  return buf;
}

std::optional<double> ParseNumber(const std::string& s) {
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  if (b == std::string::npos) return std::nullopt;
  double v = 0;
  auto [ptr, ec] = std::from_chars(s.data() + b, s.data() + e + 1, v);
  // The whole trimmed text must be consumed, so "12abc" is refused. from_chars accepts "inf" and
  // "nan", hence the finite test.
  if (ec != std::errc() || ptr != s.data() + e + 1 || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string BoolText(bool b) { return b ? "True" : "False"; }

std::optional<bool> ParseBool(const std::string& s) {
  if (s == "True" || s == "true" || s == "-1" || s == "1") return true;
  if (s == "False" || s == "false" || s == "0") return false;
  return std::nullopt;
}

namespace {

double ReadNumber(const std::string& section, const char* key, double def) {
  auto v = ParseNumber(ReadSetting(section, key, NumberText(def)));
  return v ? *v : def;
}

}  // namespace

Placement ReadPlacement(const std::string& section, const Placement& d, bool with_state) {
  Placement p = d;
  p.left = ReadNumber(section, "Left", d.left);
  p.top = ReadNumber(section, "Top", d.top);
  p.height = ReadNumber(section, "Height", d.height);
  p.width = ReadNumber(section, "Width", d.width);
  if (with_state) {
    int s = static_cast<int>(ReadNumber(section, "State", 0));
    // A stored 3 or -1 becomes Normal, so no value outside the enum gets out.
    p.state = (s >= 0 && s <= 2) ? static_cast<WindowState>(s) : WindowState::Normal;
  }
  return p;
}

void WritePlacement(const std::string& section, const Placement& normal, WindowState state,
                    PlacementSave how) {
  auto state_text = std::to_string(static_cast<int>(state));
  switch (how) {
    case PlacementSave::StateThenNormalGeometry:
      WriteSetting(section, "State", state_text);
      break;
    case PlacementSave::StateKeepGeometryUnlessNormal:
      WriteSetting(section, "State", state_text);
      // The geometry stored earlier stays, as the place to return to from maximized or minimized.
      if (state != WindowState::Normal) return;
      break;
    case PlacementSave::Geometry:
      break;
    case PlacementSave::Position:
      WriteSetting(section, "Top", NumberText(normal.top));
      WriteSetting(section, "Left", NumberText(normal.left));
      return;
  }
  WriteSetting(section, "Top", NumberText(normal.top));
  WriteSetting(section, "Left", NumberText(normal.left));
  WriteSetting(section, "Height", NumberText(normal.height));
  WriteSetting(section, "Width", NumberText(normal.width));
}

FontSetting ReadFont(const std::string& section, const std::string& x, const FontSetting& cur) {
  FontSetting f = cur;
  f.name = ReadSetting(section, "FontName" + x, cur.name);
  // An empty stored name counts as absent.
  if (f.name.empty()) f.name = cur.name;
  if (auto v = ParseNumber(ReadSetting(section, "FontSize" + x, NumberText(cur.size))); v && *v > 0) {
    f.size = *v;
  }
  if (auto b = ParseBool(ReadSetting(section, "FontBold" + x, BoolText(cur.bold)))) f.bold = *b;
  if (auto b = ParseBool(ReadSetting(section, "FontItalic" + x, BoolText(cur.italic)))) f.italic = *b;
  // The colour key takes no suffix, so all fonts of one section share it.
  if (cur.color) {
    auto v = ParseNumber(ReadSetting(section, "ForeColorL", std::to_string(*cur.color)));
    if (v && *v >= 0 && *v <= 0xFFFFFF) f.color = static_cast<long>(*v);
  }
  return f;
}

void WriteFont(const std::string& section, const std::string& x, const FontSetting& f) {
  WriteSetting(section, "FontName" + x, f.name);
  WriteSetting(section, "FontSize" + x, NumberText(f.size));
  WriteSetting(section, "FontBold" + x, BoolText(f.bold));
  WriteSetting(section, "FontItalic" + x, BoolText(f.italic));
  if (f.color) WriteSetting(section, "ForeColorL", std::to_string(*f.color));
}

}  // namespace vu
