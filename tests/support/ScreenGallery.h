#pragma once

// The screens gallery: every screen test grabs its screen with grabScreen(), which writes
// build/test/screens/<area>/<screen>@<w>x<h>[-dark].png, so the pictures of every screen of the
// build can be looked at without running the application. Widget tests only.

#include <QList>
#include <QSize>
#include <QString>

class QWidget;

namespace yorb::test {

// One way a screen is looked at: light or dark, in a locale.
struct ScreenLook {
  bool dark = false;
  QString locale = QStringLiteral("en_US");
};

// Light and dark, each in English and in Chinese.
QList<ScreenLook> allScreenLooks();

// Switches the application to a look: its theme (palette, style sheet, fonts), the translation
// table of its locale, read from app/assets/i18n, and the layout direction of its language.
void applyScreenLook(const ScreenLook& look);

// "<base>" for English, "<base>-zh" for Chinese, "<base>-ar" for Arabic, so the languages sit
// side by side.
QString screenName(const QString& base, const ScreenLook& look);

// The gallery folder (build/test/screens).
QString screensRoot();

// Lays `widget` (a top-level widget) out at `size`, shows it off screen, lets pending layout and
// paint events run, grabs it and writes the PNG. Returns the file path, empty when writing failed.
QString grabScreen(QWidget* widget, const QString& area, const QString& screen, QSize size,
                   bool dark);

} // namespace yorb::test
