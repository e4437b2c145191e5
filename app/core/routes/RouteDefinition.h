#pragma once

// One named route of the root navigator and the instance of it on the stack. Pages are widgets,
// so a route only names its page builder here; the navigator view calls it.

#include "core/enums/EnumText.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace yorb::core {

class ServiceRegistry;

// How a page comes in: the application default, sliding in from the right, fading in, or at once
// (for a page that animates itself).
YORB_ENUM(RouteTransition, platformDefault, rightToLeft, fadeIn, none)

inline constexpr int kDefaultTransitionMs = 300;

struct RouteInstance;

// Registers the route's controllers; runs when the route is pushed (it is the current route then),
// before its page is built, inside the route's registry scope.
using RouteBinding = std::function<void(ServiceRegistry&, const RouteInstance&)>;
// Builds the page of a route instance (its parent is set by the view).
using RoutePageBuilder = std::function<QWidget*(const RouteInstance&)>;

struct RouteDefinition {
  QString name; // the path every navigation uses
  RoutePageBuilder page;
  RouteBinding binding;
  RouteTransition transition = RouteTransition::platformDefault;
  std::optional<int> transitionMs; // none: kDefaultTransitionMs
  std::optional<bool> backSwipe;   // none: the application default (off)
  bool opaque = true;              // an opaque route hides the one below it

  int durationMs() const { return transitionMs.value_or(kDefaultTransitionMs); }
};

// A route on the stack.
struct RouteInstance {
  QString id;   // unique in the process; the registry scope of the route's bindings
  QString name; // as pushed, query included ("" for a page pushed without a name)
  QString path; // the name's path
  QVariant arguments;
  QMap<QString, QString> parameters;           // the name's query parameters
  const RouteDefinition* definition = nullptr; // none for a page pushed without a name
  RoutePageBuilder page;                       // the page of an unnamed route
  RouteTransition transition = RouteTransition::platformDefault;
  int transitionMs = kDefaultTransitionMs;
  bool opaque = true;
  ServiceRegistry* registry = nullptr; // the router's, where the page finds its controllers
};

// The registry tag of a controller that belongs to one page of a route: its binding registers it
// under this tag and its page finds it there, so two pages of one route stacked (two profiles, two
// invitations) each show their own, and each controller goes with its page.
inline QString pageControllerTag(const RouteInstance& route) {
  return QStringLiteral("page:") + route.id;
}

} // namespace yorb::core
