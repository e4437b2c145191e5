/*
 * Replaces the root router's whole stack with one route and compares route names by path.
 * resetToLogin and goHome both go through resetTo, which logs its request and its outcome; its
 * skip test relies on isRouteActive, and that on routePath.
 */
#include "core/routes/RootRouteNavigator.h"

#include "core/log/Log.h"
#include "core/routes/Router.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace yorb::core {

namespace {

QString flag(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

bool RootRouteNavigator::resetTo(const QString& target) {
  Router* router = Router::root();
  const bool canPop = router && router->canPop();
  const QString current = router ? router->currentRouteName() : QString();
  writeLog(QStringLiteral("🧭 RootRouteNavigator.resetTo requested: target=%1 current=%2 "
                          "can_pop=%3 is_web=false has_params=false")
               .arg(target, current.isEmpty() ? QStringLiteral("(empty)") : current, flag(canPop)));
  // Both conditions count: with something left to pop, a target already on top is still reset, to
  // clear what lies below it. As only paths are compared, a target differing just in its query is
  // skipped too.
  if (!canPop && isRouteActive(target)) {
    writeLog(
        QStringLiteral("🧭 RootRouteNavigator.resetTo skipped: target already active target=%1 "
                       "current=%2")
            .arg(target, current));
    return true;
  }
  writeLog(QStringLiteral("🧭 RootRouteNavigator.resetTo dispatch: target=%1 current_before=%2")
               .arg(target, current));
  if (!router) return true;
  // An empty text means success.
  const QString error = router->offAllNamed(target);
  if (!error.isEmpty()) {
    writeLog(QStringLiteral("❌ RootRouteNavigator.resetTo failed: target=%1 current=%2 err=%3")
                 .arg(target, current, error));
    return false;
  }
  // The resulting route is logged on a later turn of the event loop. As the timer's context, the
  // router cancels the call if it is deleted first.
  QPointer<Router> guard(router);
  QTimer::singleShot(0, router, [guard, target] {
    if (!guard) return;
    writeLog(
        QStringLiteral("🧭 RootRouteNavigator.resetTo dispatched: target=%1 current_after=%2")
            .arg(target, guard->currentRouteName()));
  });
  return true;
}

bool RootRouteNavigator::resetToLogin() {
  return resetTo(QStringLiteral("/login"));
}

QString RootRouteNavigator::routePath(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return trimmed;
  const QUrl url(trimmed, QUrl::StrictMode);
  if (!url.isValid()) return trimmed;
  // For example, " /home/agents?x=1#top " gives "/home/agents".
  return url.path(QUrl::PrettyDecoded);
}

bool RootRouteNavigator::isRouteActive(const QString& name) {
  const Router* router = Router::root();
  const QString current = router ? router->currentRouteName() : QString();
  // Without this, an empty name would match an empty stack.
  if (current.isEmpty()) return false;
  return routePath(current) == routePath(name);
}

bool goHome() {
  return RootRouteNavigator::resetTo(QStringLiteral("/home"));
}

} // namespace yorb::core
