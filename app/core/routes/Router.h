#pragma once

// The root navigator: a stack of routes over one route table. Pushing a named route makes it the
// current one, runs its binding inside the route's registry scope and announces it (the view builds
// its page then); removing a route takes its controllers out of the registry at once and hands them
// to the view, which deletes them after the page. Dialogs open over the pages in a modal layer that
// counts as routes for popping. The process has one root router (root()), set by the application.

#include "core/async/Task.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/RouteDefinition.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>

namespace yorb::core {

class Router : public QObject {
  Q_OBJECT
public:
  // The dialogs over the pages: how many are open, and closing the top one.
  struct ModalLayer {
    std::function<int()> openCount;
    std::function<void()> popTop;
  };

  Router(ServiceRegistry& registry, QList<RouteDefinition> table, QObject* parent = nullptr);
  // Removes every route; their controllers are deleted at once.
  ~Router() override;

  // The root navigator, or none.
  static Router* root();
  // Makes `router` the root (null: none).
  static void setRoot(Router* router);

  ServiceRegistry& registry() const { return registry_; }
  const QList<RouteDefinition>& table() const { return table_; }
  // The route whose name equals the path of `name`, or none.
  const RouteDefinition* definition(const QString& name) const;

  // Pushes the route named by `name` (its query becomes the parameters). An error text, and no
  // change, when no route has that name.
  QString toNamed(const QString& name, const QVariant& arguments = {});
  // Closes every dialog, removes every route and pushes the named one; an error text, and no
  // change, when no route has that name.
  QString offAllNamed(const QString& name, const QVariant& arguments = {});
  // Pushes a page of no table route; gives the route's id.
  QString pushPage(RoutePageBuilder page, RouteTransition transition, bool opaque = true,
                   const QString& name = {});
  // Pushes like toNamed and pushPage, and completes with the result the pushed route is popped
  // with: empty when no route has that name, when it leaves the stack without a result (the back
  // button, a reset of the stack) or when the router goes away first.
  Task<QVariant> toNamedForResult(QString name, QVariant arguments = {});
  Task<QVariant> pushPageForResult(RoutePageBuilder page, RouteTransition transition,
                                   bool opaque = true, QString name = {});
  // The result the route of that id leaves the stack with (see toNamedForResult); empty at once
  // when no such route is on the stack.
  Task<QVariant> awaitResult(QString id);

  // Closes the top dialog, else removes the top route unless it is the only one. A route removed
  // hands `result` to whoever awaits it; a closed dialog takes none.
  bool pop(const QVariant& result = {});
  // A dialog is open or more than one route is on the stack.
  bool canPop() const;
  // Pops until `stop` holds for the top route, or only one route is left.
  void popUntil(const std::function<bool(const RouteInstance&)>& stop);
  // Removes the route of that id wherever it is, with `result` for its awaiter; false when there
  // is none.
  bool removeRoute(const QString& id, const QVariant& result = {});

  // The top route, or none.
  const RouteInstance* current() const;
  // The name of the top route; "" when there is none.
  QString currentRouteName() const;
  QList<const RouteInstance*> routes() const;
  int depth() const { return int(stack_.size()); }

  void setModalLayer(ModalLayer layer) { modals_ = std::move(layer); }
  int openDialogCount() const;

Q_SIGNALS:
  // A route is on top of the stack, its binding has run; still inside its registry scope.
  void routePushed(const yorb::core::RouteInstance& route);
  // A route has left the stack. Its controllers die when the last holder of `controllers` lets go.
  void routeRemoved(const yorb::core::RouteInstance& route,
                    std::shared_ptr<yorb::core::ServiceRegistry::DetachedRoute> controllers);
  // The route observer: a route was covered by another one, or is on top again.
  void routeCovered(const QString& id);
  void routeUncovered(const QString& id);
  void currentChanged();
  // The route of that id has left the stack with `result` (empty: none).
  void routeFinished(const QString& id, const QVariant& result);

private:
  QString push(std::unique_ptr<RouteInstance> route);
  void removeAt(std::size_t index, const QVariant& result = {});

  ServiceRegistry& registry_;
  QList<RouteDefinition> table_;
  std::deque<std::unique_ptr<RouteInstance>> stack_;
  ModalLayer modals_;
  quint64 nextId_ = 1;
};

} // namespace yorb::core
