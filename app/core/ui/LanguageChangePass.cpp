#include "core/ui/LanguageChangePass.h"

#include "core/i18n/AppLocale.h"
#include "core/i18n/TranslationChanges.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <optional>

namespace yorb::core {

namespace {

// Made after the generation it watches, so it is gone before that at exit.
std::optional<QPropertyNotifier>& pass() {
  static const QBindable<quint64> generation = i18n::bindableTranslationGeneration();
  static std::optional<QPropertyNotifier> notifier;
  Q_UNUSED(generation);
  return notifier;
}

} // namespace

void installLanguageChangePass() {
  if (pass()) return;
  pass() = i18n::bindableTranslationGeneration().addNotifier([] { sendLanguageChange(); });
  applyLocaleLayoutDirection();
}

void applyLocaleLayoutDirection() {
  // Every widget that did not set its own direction follows, and is told by a
  // LayoutDirectionChange; widgets made later start in it.
  const Qt::LayoutDirection direction = i18n::layoutDirectionOf(i18n::currentAppLocale());
  if (QGuiApplication::layoutDirection() == direction) return;
  QGuiApplication::setLayoutDirection(direction);
  // Widgets that paint by hand read the direction when they paint.
  for (QWidget* w : QApplication::allWidgets())
    w->update();
}

void removeLanguageChangePass() {
  pass().reset();
}

void sendLanguageChange() {
  applyLocaleLayoutDirection();
  // Sent, not posted: the open screens read in the new language before anything else runs.
  QList<QPointer<QWidget>> windows;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowType() != Qt::Desktop) windows.append(w);
  for (const QPointer<QWidget>& w : windows) {
    if (!w) continue;
    QEvent event(QEvent::LanguageChange);
    QCoreApplication::sendEvent(w, &event);
  }
}

} // namespace yorb::core
