/*
 * Builds a modal route on the overlay of the caller's window and lets a coroutine wait for its
 * result. openRootRoute prepares the route, runs the builder and only then inserts it;
 * awaitRouteResult turns its closing into a value. A null route is a valid input there and gives
 * no result.
 */
#include "core/ui/RootDialog.h"

#include "core/async/Awaiters.h"
#include "core/ui/DialogParts.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"

#include <QDebug>
#include <QPointer>

namespace yorb::core {

QSize DialogContext::windowSize() const {
  return windowSizeOf(route_);
}

bool DialogContext::isCompact() const {
  return isCompactWindowWidth(windowSize().width());
}

ModalRoute* openRootRoute(const QWidget* context, const DialogBuilder& builder,
                          const RootDialogOptions& options, ModalRoute::Placement placement) {
  OverlayHost* host = OverlayHost::forWidget(context);
  if (!host || !host->isMounted()) {
    qWarning().noquote() << QStringLiteral("⚠️ Dialog not shown: no root window yet");
    return nullptr;
  }
  auto* route = new ModalRoute(options, placement, host->rootWidget());
  // Stays hidden, already at the overlay's size, until the insert below shows it with its content.
  route->hide();
  route->resize(host->size());
  // Dialog content sees the dialog theme; sheets keep the page's.
  if (placement == ModalRoute::Placement::center) setDialogThemeScope(route);
  // Lives only for this call, so a builder's callbacks must keep a copy or the route pointer, not
  // the reference.
  DialogContext dialogContext(route);
  QWidget* content = builder ? builder(dialogContext) : nullptr;
  if (!content) {
    delete route;
    return nullptr;
  }
  route->setContent(content);
  host->insert(route, OverlayHost::routeLayer);
  return route;
}

Task<std::optional<std::any>> awaitRouteResult(ModalRoute* route) {
  if (!route) co_return std::nullopt;
  // A route that closed before the wait has already emitted its signal, so its stored result is
  // read instead.
  if (route->isClosed()) co_return route->result();
  std::optional<std::any> emitted = co_await awaitSignal(route, &ModalRoute::closed);
  co_return emitted;
}

} // namespace yorb::core
