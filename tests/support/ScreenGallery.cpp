/*
 * Switches the running application to a look, then lays a widget out at an exact size and saves
 * its picture as a PNG. The look is process-wide state (translation table, layout direction,
 * theme), so applyScreenLook() has to come before grabScreen() and stays in force until the next
 * call. The dark flag given to grabScreen() only affects the file name, so it should match the
 * look applied.
 */
#include "ScreenGallery.h"

#ifdef YORB_TEST_WIDGETS

#include "core/i18n/AppLocale.h"
#include "core/i18n/Translations.h"
#include "core/theme/AppIcons.h"
#include "core/theme/Theme.h"
#include "core/ui/ThemeScope.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

#ifndef YORB_SOURCE_DIR
#error "YORB_SOURCE_DIR must name the source tree"
#endif

namespace yorb::test {

QList<ScreenLook> allScreenLooks() {
  return {{false, QStringLiteral("en_US")},
          {true, QStringLiteral("en_US")},
          {false, QStringLiteral("zh_CN")},
          {true, QStringLiteral("zh_CN")}};
}

void applyScreenLook(const ScreenLook& look) {
  QFile file(QStringLiteral(YORB_SOURCE_DIR "/app/assets/i18n/%1.json").arg(look.locale));
  // A locale whose file does not open keeps the table installed before it.
  if (file.open(QIODevice::ReadOnly))
    i18n::setTranslationTable(i18n::translationTableFromJson(file.readAll()));
  // The direction of the look's language, as the application takes it (Arabic right to left).
  QApplication::setLayoutDirection(
      i18n::layoutDirectionOf(i18n::AppLocale{look.locale.section(u'_', 0, 0), {}}));
  theme::loadIconFont();
  theme::ThemeState::instance().setBrightness(look.dark ? theme::Brightness::dark
                                                        : theme::Brightness::light);
  core::installApplicationTheme();
}

QString screenName(const QString& base, const ScreenLook& look) {
  // look.dark is left out of the name, because grabScreen() appends "-dark" itself.
  if (look.locale.startsWith(QLatin1String("zh"))) return base + QStringLiteral("-zh");
  if (look.locale.startsWith(QLatin1String("ar"))) return base + QStringLiteral("-ar");
  return base;
}

QString screensRoot() {
  // Test executables live in <build>/tests; the gallery is <build>/screens.
  return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screens"))
      .absolutePath();
}

QString grabScreen(QWidget* widget, const QString& area, const QString& screen, QSize size,
                   bool dark) {
  widget->resize(size);
  if (!widget->isVisible()) widget->show();
  // Handling one layout request can post another, for a parent or a child, so a single pass may
  // leave the layout half settled.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
  }
  const QString dir = screensRoot() + u'/' + area;
  QDir().mkpath(dir);
  // "login" at 390 by 844 in dark becomes "login@390x844-dark.png".
  const QString path = QStringLiteral("%1/%2@%3x%4%5.png")
                           .arg(dir, screen)
                           .arg(size.width())
                           .arg(size.height())
                           .arg(dark ? QStringLiteral("-dark") : QString());
  return widget->grab().save(path, "PNG") ? path : QString();
}

} // namespace yorb::test

#endif
