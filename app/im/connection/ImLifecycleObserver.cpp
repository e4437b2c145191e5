/*
 * Turns the visibility changes of a window into lifecycle changes and passes them to the chat
 * service. The watcher remembers the last visibility and calls the observer only when the window
 * crosses between shown and not shown. The observer tells its followers first, then looks up the
 * service, which may be absent.
 */
#include "im/connection/ImLifecycleObserver.h"

#include "core/registry/ServiceRegistry.h"
#include "im/ImService.h"

namespace yorb::im {

namespace {

bool isShown(QWindow::Visibility visibility) {
  return visibility != QWindow::Hidden && visibility != QWindow::Minimized;
}

} // namespace

AppLifecycleEvents& AppLifecycleEvents::instance() {
  static AppLifecycleEvents* events = new AppLifecycleEvents; // lives for the process
  return *events;
}

void ImLifecycleObserver::onLifecycleChanged(AppLifecycleState state) {
  Q_EMIT AppLifecycleEvents::instance().changed(state);
  ImService* im = registry_.find<ImService>();
  // Opened before the switch, so that it covers all states, also inactive, which does nothing
  // else.
  if (im) im->openLifecycleGrace();
  switch (state) {
  case AppLifecycleState::resumed:
    if (!im) return;
    im->setAppState(QStringLiteral("foreground"));
    im->markBadgeDirty();
    im->onAppResumed();
    im->resumePullSync();
    return;
  case AppLifecycleState::inactive:
    return;
  case AppLifecycleState::hidden:
  case AppLifecycleState::paused:
  case AppLifecycleState::detached:
    // The socket stays open.
    if (im) im->setAppState(QStringLiteral("background"));
    return;
  }
}

std::optional<AppLifecycleState> lifecycleForVisibility(QWindow::Visibility from,
                                                        QWindow::Visibility to) {
  // Windowed to Maximized, or Minimized to Hidden, gives no change; Minimized to Windowed gives
  // resumed.
  if (isShown(from) == isShown(to)) return std::nullopt;
  return isShown(to) ? AppLifecycleState::resumed : AppLifecycleState::hidden;
}

ImWindowLifecycleWatcher::ImWindowLifecycleWatcher(QWindow* window, ImLifecycleObserver& observer)
    : QObject(window), window_(window), observer_(observer),
      visibility_(window ? window->visibility() : QWindow::Hidden) {
  // The visibility read at construction is only the starting point for comparison and is not
  // reported.
  if (!window) return;
  QObject::connect(window, &QWindow::visibilityChanged, this,
                   [this](QWindow::Visibility visibility) {
                     const auto change = lifecycleForVisibility(visibility_, visibility);
                     // Stored before the observer runs, so that a further change during the call
                     // is compared with the newest value.
                     visibility_ = visibility;
                     if (change) observer_.onLifecycleChanged(*change);
                   });
}

} // namespace yorb::im
