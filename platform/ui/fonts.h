// Fonts and Qt's own translations, so every caption shows in Japanese.
#pragma once

class QApplication;
class QFont;

namespace vu::ui {

// The Windows faces the windows name, mapped to the installed Japanese faces.
inline constexpr const char* kPGothic = "ＭＳ Ｐゴシック";
inline constexpr const char* kGothic = "ＭＳ ゴシック";

// Maps kPGothic and kGothic to IPA (or Noto CJK) faces and makes a Japanese
// proportional face the application's default.
void InstallFontSubstitutes();

// A font of one of the designed faces, in points.
QFont DesignFont(const char* face, double points, bool bold = false);

// Loads qtbase_ja so the standard dialogs and buttons speak Japanese.
// Returns false when the translation is not installed.
bool LoadQtTranslations(QApplication& app);

}  // namespace vu::ui
