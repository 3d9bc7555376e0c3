/*
 * Sets up the application's fonts and Qt's Japanese texts; the substitutes are registered by face
 * name, so DesignFont can ask for the designed faces directly.
 */
#include "platform/ui/fonts.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vu::ui {

void InstallFontSubstitutes() {
  QFont::insertSubstitutions(kPGothic, {"IPAPGothic", "IPAexGothic", "Noto Sans CJK JP", "VL PGothic"});
  QFont::insertSubstitutions(kGothic, {"IPAGothic", "Noto Sans Mono CJK JP", "VL Gothic"});
  QFont base(kPGothic, 9);
  QApplication::setFont(base);
}

QFont DesignFont(const char* face, double points, bool bold) {
  QFont f(face);
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

bool LoadQtTranslations(QApplication& app) {
  // installTranslator does not take ownership, so the application is made the parent and keeps the
  // translator alive; a failed load deletes it at once.
  auto* tr = new QTranslator(&app);
  if (!tr->load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_",
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete tr;
    return false;
  }
  app.installTranslator(tr);
  return true;
}

}  // namespace vu::ui
