/*
 * Keeps a stack of routes in which every push ends in push() and every removal outside the
 * destructor goes through removeAt(). Both announce their steps by signals in a fixed order, and
 * those signals are what the page view and the waiting coroutines act on. A coroutine that wants a
 * route's result waits for routeFinished with that route's id. Open dialogs are reached only
 * through the two callbacks in modals_ and are dealt with before pages when popping.
 */
#include "core/routes/Router.h"

#include "core/async/Awaiters.h"
#include "core/routes/RootRouteNavigator.h"

#include <QUrl>
#include <QUrlQuery>

namespace yorb::core {

namespace {

// Gives a reference to the slot itself, so setRoot() and the destructor can write to it. The
// pointer does not own the router.
Router*& rootRouter() {
  static Router* router = nullptr;
  return router;
}

// Gives an empty map when the name has no query. A repeated key keeps its last value:
// "/item?id=7&id=9" yields id = "9".
QMap<QString, QString> queryParameters(const QString& name) {
  QMap<QString, QString> parameters;
  const QUrl url(name.trimmed());
  if (!url.isValid() || !url.hasQuery()) return parameters;
  const QUrlQuery query(url);
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
    parameters.insert(key, value);
  return parameters;
}

} // namespace

Router::Router(ServiceRegistry& registry, QList<RouteDefinition> table, QObject* parent)
    : QObject(parent), registry_(registry), table_(std::move(table)) {}

// Routes go from the top down without any signal. Each leaves the stack before its controllers are
// removed, while `route` keeps the instance alive until removeRoute() has returned.
Router::~Router() {
  if (rootRouter() == this) rootRouter() = nullptr;
  while (!stack_.empty()) {
    const std::unique_ptr<RouteInstance> route = std::move(stack_.back());
    stack_.pop_back();
    registry_.removeRoute(route->id);
  }
}

Router* Router::root() {
  return rootRouter();
}

void Router::setRoot(Router* router) {
  rootRouter() = router;
}

// The first match in table order wins. The pointer refers into table_, and route instances keep
// it, so the table must not change while routes exist.
const RouteDefinition* Router::definition(const QString& name) const {
  const QString path = RootRouteNavigator::routePath(name);
  for (const RouteDefinition& route : table_)
    if (route.name == path) return &route;
  return nullptr;
}

// An empty string means success; the new route's id is not returned. `name` keeps the query, while
// `path` is the bare table name.
QString Router::toNamed(const QString& name, const QVariant& arguments) {
  const RouteDefinition* route = definition(name);
  if (!route) return QStringLiteral("Route not found: ") + name;
  auto instance = std::make_unique<RouteInstance>();
  instance->name = name.trimmed();
  instance->path = route->name;
  instance->arguments = arguments;
  instance->parameters = queryParameters(name);
  instance->definition = route;
  instance->transition = route->transition;
  instance->transitionMs = route->durationMs();
  instance->opaque = route->opaque;
  push(std::move(instance));
  return QString();
}

// The name is checked before anything closes, so an unknown one leaves dialogs and stack as they
// were.
QString Router::offAllNamed(const QString& name, const QVariant& arguments) {
  if (!definition(name)) return QStringLiteral("Route not found: ") + name;
  while (openDialogCount() > 0) {
    const int before = openDialogCount();
    modals_.popTop();
    if (openDialogCount() >= before) break; // a dialog that refuses to close stays
  }
  // Unlike pop(), this removes the last route too. With A, B, C on the stack, B and then A are
  // each announced as uncovered on the way down.
  while (!stack_.empty())
    removeAt(stack_.size() - 1);
  return toNamed(name, arguments);
}

// No definition is set here, so push() finds no binding to run.
QString Router::pushPage(RoutePageBuilder page, RouteTransition transition, bool opaque,
                         const QString& name) {
  auto instance = std::make_unique<RouteInstance>();
  instance->name = name;
  instance->path = RootRouteNavigator::routePath(name);
  instance->page = std::move(page);
  instance->transition = transition;
  instance->opaque = opaque;
  return push(std::move(instance));
}

// The arguments are taken by value because the coroutine's frame must hold them across suspension.
Task<QVariant> Router::toNamedForResult(QString name, QVariant arguments) {
  if (!toNamed(name, arguments).isEmpty() || stack_.empty()) co_return QVariant();
  Task<QVariant> result = awaitResult(stack_.back()->id);
  co_return co_await result;
}

Task<QVariant> Router::pushPageForResult(RoutePageBuilder page, RouteTransition transition,
                                         bool opaque, QString name) {
  Task<QVariant> result = awaitResult(pushPage(std::move(page), transition, opaque, name));
  co_return co_await result;
}

// routeFinished fires for every route, so the loop skips other ids: while waiting for "route-2",
// the end of "route-3" only starts another round.
Task<QVariant> Router::awaitResult(QString id) {
  bool onStack = false;
  for (const auto& route : stack_)
    onStack = onStack || route->id == id;
  if (!onStack) co_return QVariant();
  // A router destroyed first ends the wait empty.
  co_await bindTo(this);
  for (;;) {
    auto finishing = awaitSignal(this, &Router::routeFinished);
    const auto finished = co_await std::move(finishing);
    if (!finished) co_return QVariant();
    if (std::get<0>(*finished) == id) co_return std::get<1>(*finished);
  }
}

QString Router::push(std::unique_ptr<RouteInstance> route) {
  // The counter only goes up, so an id is not reused within this router after its route has gone.
  route->id = QStringLiteral("route-%1").arg(nextId_++);
  route->registry = &registry_;
  const QString covered = stack_.empty() ? QString() : stack_.back()->id;
  stack_.push_back(std::move(route));
  const RouteInstance& pushed = *stack_.back();
  // Copied because it is needed after the signals, and a handler may have removed the route by
  // then.
  const QString id = pushed.id;
  {
    // The binding runs before the signal, so its registrations are in place when a page is built.
    // The scope closes before the other signals go out.
    ServiceRegistry::RouteScope scope(registry_, id);
    if (pushed.definition && pushed.definition->binding)
      pushed.definition->binding(registry_, pushed);
    Q_EMIT routePushed(pushed);
  }
  if (!covered.isEmpty()) Q_EMIT routeCovered(covered);
  Q_EMIT currentChanged();
  return id;
}

// `index` must be below the stack's size. The instance is moved out before the erase and lives to
// the end of the function, since the signals below refer to it.
void Router::removeAt(std::size_t index, const QVariant& result) {
  const bool wasTop = index + 1 == stack_.size();
  std::unique_ptr<RouteInstance> route = std::move(stack_[index]);
  stack_.erase(stack_.begin() + std::ptrdiff_t(index));
  std::shared_ptr<ServiceRegistry::DetachedRoute> controllers = registry_.takeRoute(route->id);
  Q_EMIT routeRemoved(*route, controllers);
  // Removing a route from further down uncovers nothing, because the top stays the same.
  if (wasTop && !stack_.empty()) Q_EMIT routeUncovered(stack_.back()->id);
  Q_EMIT currentChanged();
  // Last: the opener that awaited the route goes on with a stack that is settled.
  Q_EMIT routeFinished(route->id, result);
}

// Without a modal layer there are no dialogs, and the router works on pages alone.
int Router::openDialogCount() const {
  return modals_.openCount ? modals_.openCount() : 0;
}

// True means the request was taken up by a dialog or a page. False means the stack was empty or
// held only its last route.
bool Router::pop(const QVariant& result) {
  if (openDialogCount() > 0) {
    modals_.popTop();
    return true;
  }
  if (stack_.size() < 2) return false;
  removeAt(stack_.size() - 1, result);
  return true;
}

bool Router::canPop() const {
  return openDialogCount() > 0 || stack_.size() > 1;
}

// A dialog that stays open ends the call with all routes in place, whereas offAllNamed() goes on
// to the routes. `stop` is not asked about the last remaining route.
void Router::popUntil(const std::function<bool(const RouteInstance&)>& stop) {
  while (openDialogCount() > 0) {
    const int before = openDialogCount();
    modals_.popTop();
    if (openDialogCount() >= before) return;
  }
  while (stack_.size() > 1 && !stop(*stack_.back()))
    removeAt(stack_.size() - 1);
}

bool Router::removeRoute(const QString& id, const QVariant& result) {
  for (std::size_t i = 0; i < stack_.size(); ++i)
    if (stack_[i]->id == id) {
      removeAt(i, result);
      return true;
    }
  return false;
}

const RouteInstance* Router::current() const {
  return stack_.empty() ? nullptr : stack_.back().get();
}

QString Router::currentRouteName() const {
  return stack_.empty() ? QString() : stack_.back()->name;
}

// Ordered from bottom to top. The pointers are borrowed and end with their routes.
QList<const RouteInstance*> Router::routes() const {
  QList<const RouteInstance*> out;
  for (const auto& route : stack_)
    out.append(route.get());
  return out;
}

} // namespace yorb::core
