/*
 * Decides which theme a widget draws in, by a dynamic property that marks the root of a dialog.
 * setDialogThemeScope sets the mark and themeOf looks for it up the parent chain; where none is
 * found, the application's theme applies. Dialog scopes and the application are both styled again
 * on ThemeState::changed.
 */
#include "core/ui/ThemeScope.h"

#include "core/theme/AppStyleSheet.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace yorb::core {

namespace {

constexpr const char* kDialogScopeProperty = "yorbDialogThemeScope";

void applyDialogScope(QWidget* scope) {
  const theme::Theme& t = currentDialogTheme();
  scope->setStyleSheet(theme::dialogStyleSheet(t));
  scope->setFont(t.font(t.text.bodyLarge));
}

void applyToApplication() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return;
  const theme::Theme& t = theme::ThemeState::instance().current();
  QApplication::setPalette(theme::appPalette(t));
  QApplication::setFont(t.font(t.text.bodyLarge));
  app->setStyleSheet(theme::appStyleSheet(t));
}

} // namespace

const theme::Theme& currentDialogTheme() {
  // Both themes are built on the first call and kept, so a returned reference stays valid after
  // the brightness changes.
  static const theme::Theme light = theme::Theme::light().dialogTheme();
  static const theme::Theme dark = theme::Theme::dark().dialogTheme();
  return theme::ThemeState::instance().brightness() == theme::Brightness::dark ? dark : light;
}

const theme::Theme& themeOf(const QWidget* widget) {
  // The search starts at the widget itself; a null widget skips the loop and gets the
  // application's theme.
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (w->property(kDialogScopeProperty).toBool()) return currentDialogTheme();
  return theme::ThemeState::instance().current();
}

void setDialogThemeScope(QWidget* scope) {
  // Marked first: setting the style sheet sends style changes, and a ThemedLabel inside answers
  // them by asking themeOf, which has to find the mark.
  scope->setProperty(kDialogScopeProperty, true);
  applyDialogScope(scope);
  QPointer<QWidget> guard(scope);
  QObject::connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, scope, [guard] {
    if (guard) applyDialogScope(guard);
  });
}

void installApplicationTheme() {
  static bool following = false;
  applyToApplication();
  // A repeated call applies the theme again but adds no second connection.
  if (following) return;
  following = true;
  QObject::connect(&theme::ThemeState::instance(), &theme::ThemeState::changed,
                   QCoreApplication::instance(), [] { applyToApplication(); });
}

void applyTextStyle(QWidget* widget, const theme::TextStyle& style) {
  widget->setFont(theme::fontFor(style));
  // A style without a valid colour changes the font and leaves the palette as it was.
  if (style.color.isValid()) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, style.color);
    palette.setColor(QPalette::Text, style.color);
    widget->setPalette(palette);
  }
}

} // namespace yorb::core
