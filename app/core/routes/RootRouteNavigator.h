#pragma once

// Leaving the current screen for a fixed place, from anywhere: the operations over the root
// router (Router::root()). Without a root router they only log (resetTo) or answer as for an empty
// stack.

#include <QString>

namespace yorb::core {

class RootRouteNavigator {
public:
  // Removes every route (and dialog) and opens `target`, unless nothing can be popped and
  // `target` is already the current route. False when the navigation failed (logged).
  static bool resetTo(const QString& target);
  static bool resetToLogin();

  // The path of a route name: trimmed, query and fragment dropped; the trimmed text when it does
  // not parse as a URI reference.
  static QString routePath(const QString& name);
  // The current route has the path of `name`; false when there is no current route.
  static bool isRouteActive(const QString& name);
};

// Back to "/home" with nothing below it; nothing happens when that is already the case.
bool goHome();

} // namespace yorb::core
