#pragma once

// Dialogs on the root overlay. showRootDialog opens a modal route whose content the builder makes
// inside the dialog theme and gives the result the dialog was closed with (none when it was
// dismissed). The future is a Task: co_await it, or use then().

#include "core/async/Task.h"
#include "core/ui/ModalRoute.h"

#include <any>
#include <functional>
#include <optional>

namespace yorb::core {

// What a dialog's builder gets: the route to close, and the window it is shown in.
class DialogContext {
public:
  explicit DialogContext(ModalRoute* route) : route_(route) {}

  ModalRoute* route() const { return route_; }
  QSize windowSize() const;
  bool isCompact() const;
  void pop(std::any result) const { route_->pop(std::move(result)); }
  void dismiss() const { route_->dismiss(); }

private:
  ModalRoute* route_;
};

using DialogBuilder = std::function<QWidget*(DialogContext&)>;

// Opens the route on the overlay of `context`'s window (the root overlay when null) and returns
// it, or null when there is no overlay yet.
ModalRoute* openRootRoute(const QWidget* context, const DialogBuilder& builder,
                          const RootDialogOptions& options, ModalRoute::Placement placement);

// The result a route closes with; none when it was dismissed or destroyed without one.
Task<std::optional<std::any>> awaitRouteResult(ModalRoute* route);

template <class T> std::optional<T> routeResultAs(const std::optional<std::any>& result) {
  if (!result || !result->has_value()) return std::nullopt;
  if (const T* value = std::any_cast<T>(&*result)) return *value;
  return std::nullopt;
}

template <class T>
Task<std::optional<T>> showRootDialog(const QWidget* context, DialogBuilder builder,
                                      RootDialogOptions options = {}) {
  ModalRoute* route = openRootRoute(context, builder, options, ModalRoute::Placement::center);
  Task<std::optional<std::any>> closing = awaitRouteResult(route);
  const std::optional<std::any> result = co_await closing;
  co_return routeResultAs<T>(result);
}

// The same for a sheet that rises from the bottom of the window.
template <class T>
Task<std::optional<T>> showRootSheet(const QWidget* context, DialogBuilder builder) {
  ModalRoute* route = openRootRoute(context, builder, {}, ModalRoute::Placement::bottom);
  Task<std::optional<std::any>> closing = awaitRouteResult(route);
  const std::optional<std::any> result = co_await closing;
  co_return routeResultAs<T>(result);
}

} // namespace yorb::core
