#include "core/ui/LanguageChangePass.h"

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
  if (!pass())
    pass() = i18n::bindableTranslationGeneration().addNotifier([] { sendLanguageChange(); });
}

void removeLanguageChangePass() {
  pass().reset();
}

void sendLanguageChange() {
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
